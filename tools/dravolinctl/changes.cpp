#include "changes.h"

#include <cstring>
#include <set>

#include "common/untrusted_fields.h"
#include "document/qmv_settings.h"
#include "lists/name_lists.h"
#include "manager/options.h"
#include "output_format.h"

namespace ctl {
namespace {

using ChangeList = std::vector<Change>;

template <std::size_t N>
std::string TextOf(const char (&field)[N]) {
  return dravolin::FieldText<N>(field).text;
}

std::set<std::int32_t> KeysOf(const std::int32_t (&row)[DRAVOLIN_KEYS_PER_PID]) {
  std::set<std::int32_t> keys;
  for (const std::int32_t& cell : row)
    if (dravolin::Load(cell) != 0) keys.insert(dravolin::Load(cell));
  return keys;
}

void KeyChanges(std::uint32_t pid, const std::set<std::int32_t>& was, const std::set<std::int32_t>& now,
                ChangeList& out) {
  for (std::int32_t key : was)
    if (now.count(key) == 0) out.push_back(Change("key-removed").Number("pid", pid).Number("key", key));
  for (std::int32_t key : now)
    if (was.count(key) == 0) out.push_back(Change("key-added").Number("pid", pid).Number("key", key));
}

// A registered id of `now` found ended there, and not already in `was`
// (registered and ended) in the same table.
bool NewlyEnded(std::uint32_t pid, const std::set<std::uint32_t>& ended_was, const std::set<std::uint32_t>& ended_now,
                bool registered_was) {
  return ended_now.count(pid) != 0 && !(registered_was && ended_was.count(pid) != 0);
}

template <int N>
bool Holds(const std::uint32_t (&table)[N], std::uint32_t pid) {
  for (const std::uint32_t& slot : table)
    if (dravolin::Load(slot) == pid) return true;
  return false;
}

void ProtectedChanges(const Picture& was_picture, const Picture& now_picture, ChangeList& out) {
  const MainSegment &was = was_picture.Main(), &now = now_picture.Main();
  for (int s = 0; s < DRAVOLIN_PID_SLOTS; ++s) {
    const std::uint32_t a = dravolin::Load(was.ProtectPids[s]), b = dravolin::Load(now.ProtectPids[s]);
    if (a != 0 && a != b) out.push_back(Change("pid-freed").Number("pid", a).Number("slot", s));
    if (b != 0 && a != b) out.push_back(Change("pid-registered").Number("pid", b).Number("slot", s));
    if (b == 0) continue;
    KeyChanges(b, a == b ? KeysOf(was.DependKeyRows[s]) : std::set<std::int32_t>{}, KeysOf(now.DependKeyRows[s]), out);
    if (NewlyEnded(b, was_picture.ended_protected, now_picture.ended_protected, Holds(was.ProtectPids, b)))
      out.push_back(Change("pid-ended").Number("pid", b).Number("slot", s));
  }
}

void WindowChanges(const MainSegment& was, const MainSegment& now, ChangeList& out) {
  for (int i = 0; i < DRAVOLIN_WINDOW_ENTRIES; ++i) {
    const DependWindowEntry &a = was.DependWindowEntries[i], &b = now.DependWindowEntries[i];
    const bool used_a = dravolin::Load(a.Kind) != DRAVOLIN_WINDOW_KIND_FREE;
    const bool used_b = dravolin::Load(b.Kind) != DRAVOLIN_WINDOW_KIND_FREE;
    const bool same = used_a && used_b && dravolin::Load(a.Window) == dravolin::Load(b.Window) &&
                      dravolin::Load(a.ProcessId) == dravolin::Load(b.ProcessId);
    if (used_a && !same)
      out.push_back(Change("window-removed").Number("slot", i).Text("window", Hex32(dravolin::Load(a.Window))));
    if (used_b && !same)
      out.push_back(Change("window-recorded")
                        .Number("slot", i)
                        .Number("kind", dravolin::Load(b.Kind))
                        .Number("pid", dravolin::Load(b.ProcessId))
                        .Text("window", Hex32(dravolin::Load(b.Window))));
  }
}

// The slots of a list in a picture.
const NameSlot* SlotsOf(const Picture& p, dravolin::NameList list) {
  return dravolin::OnListSection(list, static_cast<const NameSlot*>(nullptr), [&](auto tag) {
    return dravolin::ListFieldsOf(p.Of<typename decltype(tag)::type>(), list).slots;
  });
}

void ListChanges(const char* list, const NameSlot* was, const NameSlot* now, ChangeList& out) {
  for (int i = 0; i < DRAVOLIN_NAME_SLOTS; ++i) {
    const std::string a = TextOf(was[i].Text), b = TextOf(now[i].Text);
    if (a == b) continue;
    const bool erased = b.empty() || b == dravolin::kErasedNameMark;
    if (!a.empty() && a != dravolin::kErasedNameMark)
      out.push_back(
          Change(erased ? "entry-erased" : "entry-replaced").Text("list", list).Number("slot", i).Text("name", a));
    if (!erased) out.push_back(Change("entry-inserted").Text("list", list).Number("slot", i).Text("name", b));
  }
}

void ValueChange(const char* what, std::int64_t a, std::int64_t b, ChangeList& out) {
  if (a != b) out.push_back(Change("setting-changed").Text("setting", what).Number("from", a).Number("to", b));
}
void TextChange(const char* what, const std::string& a, const std::string& b, ChangeList& out) {
  if (a != b) out.push_back(Change("setting-changed").Text("setting", what).Text("from", a).Text("to", b));
}

void OptionAndPolicyChanges(const Picture& was, const Picture& now, ChangeList& out) {
  for (std::int32_t code = dravolin::kFirstOptionCode; code <= dravolin::kLastOptionCode; ++code) {
    const auto slot = dravolin::OptionSlot(code);
    if (slot == nullptr || dravolin::Load(was.Main().*slot) == dravolin::Load(now.Main().*slot)) continue;
    out.push_back(Change("option-changed")
                      .Number("code", code)
                      .Number("from", dravolin::Load(was.Main().*slot))
                      .Number("to", dravolin::Load(now.Main().*slot)));
  }
  for (std::int32_t code = dravolin::kFirstPolicyCode; code <= dravolin::kLastPolicyCode; ++code) {
    const auto a = dravolin::FindPolicy(was.Qmv(), code), b = dravolin::FindPolicy(now.Qmv(), code);
    if (b.text != nullptr) {
      const std::string ta(a.text, dravolin::BoundedLength(a.text, a.width - 1)),
          tb(b.text, dravolin::BoundedLength(b.text, b.width - 1));
      if (ta != tb) out.push_back(Change("policy-changed").Number("code", code).Text("to", tb));
    } else if (b.value != nullptr && dravolin::Load(*a.value) != dravolin::Load(*b.value)) {
      out.push_back(Change("policy-changed").Number("code", code).Number("to", dravolin::Load(*b.value)));
    }
  }
}

void SettingChanges(const Picture& was, const Picture& now, ChangeList& out) {
  const MainSegment &a = was.Main(), &b = now.Main();
  ValueChange("piece", dravolin::Load(a.Piece), dravolin::Load(b.Piece), out);
  ValueChange("default-protect", dravolin::Load(a.DefaultProtect), dravolin::Load(b.DefaultProtect), out);
  TextChange("domain", TextOf(a.Domain), TextOf(b.Domain), out);
  TextChange("image-path", TextOf(a.ImagePath), TextOf(b.ImagePath), out);
  TextChange("clipboard-owner", TextOf(a.ClipboardOwner), TextOf(b.ClipboardOwner), out);
  TextChange("config-path", TextOf(was.Qmv().QmvConfigPath), TextOf(now.Qmv().QmvConfigPath), out);
  OptionAndPolicyChanges(was, now, out);
}

void DocumentChanges(const Picture& was, const Picture& now, ChangeList& out) {
  for (int s = 0; s < DRAVOLIN_PID_SLOTS; ++s) {
    const std::uint32_t a = dravolin::Load(was.Qmv().QmvPids[s]), b = dravolin::Load(now.Qmv().QmvPids[s]);
    if (a != 0 && a != b) out.push_back(Change("document-pid-freed").Number("pid", a).Number("slot", s));
    if (b != 0 && a != b) out.push_back(Change("document-pid-registered").Number("pid", b).Number("slot", s));
    if (b != 0 && NewlyEnded(b, was.ended_document, now.ended_document, Holds(was.Qmv().QmvPids, b)))
      out.push_back(Change("document-pid-ended").Number("pid", b).Number("slot", s));
  }
}

void LogChanges(const AdminLogSegment& was, const AdminLogSegment& now, ChangeList& out) {
  for (int r = 0; r < DRAVOLIN_ADMINLOG_RECORDS; ++r) {
    const AdminLogRecord &a = was.AdminLogRecords[r], &b = now.AdminLogRecords[r];
    const bool used_a = dravolin::Load(a.LogPid) > 0, used_b = dravolin::Load(b.LogPid) > 0;
    const bool same = used_a && used_b && std::memcmp(&a, &b, sizeof a) == 0;
    if (used_a && !same && !used_b)
      out.push_back(Change("log-freed").Number("record", r).Number("pid", dravolin::Load(a.LogPid)));
    if (used_b && !same)
      out.push_back(Change("log-stored")
                        .Number("record", r)
                        .Number("pid", dravolin::Load(b.LogPid))
                        .Number("key_number", dravolin::Load(b.LogKeyNumber))
                        .Text("key_name", TextOf(b.LogKeyName)));
  }
}

}  // namespace

std::vector<Change> Changes(const Picture& was, const Picture& now) {
  ChangeList out;
  ProtectedChanges(was, now, out);
  WindowChanges(was.Main(), now.Main(), out);
  for (const dravolin::NameListInfo& list : dravolin::kNameLists)
    ListChanges(list.key, SlotsOf(was, list.list), SlotsOf(now, list.list), out);  // both non-null: a list
  SettingChanges(was, now, out);
  DocumentChanges(was, now, out);
  LogChanges(was.Log(), now.Log(), out);
  return out;
}

}  // namespace ctl
