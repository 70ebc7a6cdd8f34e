// events: follows the shared state and prints one line per change, with a
// timestamp, as text or as JSON lines. It copies each section whole at every
// look (a bounded read of its exact size), compares the copy with the last
// one field by field through the library's bounded readers, and changes
// nothing.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "common/untrusted_fields.h"
#include "document/qmv_settings.h"
#include "dravolin/dravolin.h"
#include "json_reader.h"
#include "library.h"
#include "lists/name_lists.h"
#include "manager/options.h"

namespace ctl {
namespace {

// Set by OnCtrl, which Windows runs on a thread of its own, and read by the loop in Events;
// volatile makes each pass read it again.
volatile LONG g_stop = 0;

// Answering TRUE keeps Ctrl+C from reaching the default handler, which would end the process. The
// loop instead finishes its pass and Events returns normally.
BOOL WINAPI OnCtrl(DWORD) {
  InterlockedExchange(&g_stop, 1);
  return TRUE;
}

// One copy of the four sections; a section that does not exist reads as
// all zero, as a new one would.
struct Picture {
  // Indexed by each layout's kIndex. Of and Edit cast the raw bytes, so a vector must have been
  // sized to its layout first, as Look and PictureOfStatus do; in a fresh Picture they are empty.
  std::vector<unsigned char> bytes[dravolin::kSectionCount];
  template <typename Layout>
  const Layout& Of() const {
    return *reinterpret_cast<const Layout*>(bytes[dravolin::SectionTraits<Layout>::kIndex].data());
  }
  template <typename Layout>
  Layout& Edit() {
    // Writes go to this picture's own bytes, not to the live section.
    return *reinterpret_cast<Layout*>(bytes[dravolin::SectionTraits<Layout>::kIndex].data());
  }
  const MainSegment& Main() const { return Of<MainSegment>(); }
  const ExceptSegment& Except() const { return Of<ExceptSegment>(); }
  const QmvSegment& Qmv() const { return Of<QmvSegment>(); }
  const AdminLogSegment& Log() const { return Of<AdminLogSegment>(); }
};

// Attaches a section only where it exists: following creates nothing. Once
// attached, the view is held and no look asks the system again.
Picture Look() {
  Picture p;
  dravolin::ForEachSection([&](auto section) {
    using Traits = decltype(section);
    using Layout = typename Traits::Layout;
    dravolin::LibraryState& state = Lib().state();
    std::vector<unsigned char>& out = p.bytes[Traits::kIndex];
    // Zeroed before the section is looked for. If it appears later, its contents are then reported
    // as changes from an empty state.
    out.assign(sizeof(Layout), 0);
    // Asks for a held view first; only without one does it test whether the section exists and
    // attach it.
    const Layout* view = state.Held<Layout>();
    if (view == nullptr && Lib().SectionExists(Traits::kIndex)) view = state.Attach<Layout>();
    // The comparisons work on this copy, so a value cannot change between being compared and being
    // printed.
    if (view != nullptr) std::memcpy(out.data(), view, sizeof(Layout));
  });
  return p;
}

// One change: its kind, its fields as JSON values, and its text.
class Event {
 public:
  // The kind goes into the JSON unescaped, as the keys do, so both must be plain literals without
  // quotes or backslashes. Only values are quoted.
  explicit Event(const char* kind) : kind_(kind), text_(kind) {}
  // Number and Text return the event itself, so that fields can be chained in the order they are
  // to appear.
  Event& Number(const char* key, std::int64_t value) { return Add(key, std::to_string(value), std::to_string(value)); }
  Event& Text(const char* key, const std::string& value) { return Add(key, JsonQuoted(value), TextQuoted(value)); }
  void Print(bool json) const {
    // The time is that of printing, not of the change, which happened at some point since the
    // previous look. It is local time without an offset.
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    if (json) {
      // Each field in json_ brings its own leading comma, so an event without fields still closes
      // correctly.
      std::printf("{\"format\":" DRAVOLIN_JSON_FORMAT ",\"time\":\"%s\",\"event\":\"%s\"%s}\n", stamp, kind_.c_str(),
                  json_.c_str());
    } else {
      std::printf("%s %s\n", stamp, text_.c_str());
    }
    // Flushing after each event lets a reader on a pipe see it at once instead of when the buffer
    // fills.
    FlushOrEnd();
  }

 private:
  Event& Add(const char* key, const std::string& json, const std::string& text) {
    // Both forms are built side by side, as the choice between them comes only in Print.
    json_ += std::string(",\"") + key + "\":" + json;
    text_ += std::string(" ") + key + "=" + text;
    return *this;
  }
  std::string kind_, json_, text_;
};

template <std::size_t N>
std::string TextOf(const char (&field)[N]) {
  // N comes from the array type, so a bare pointer does not compile and no width can be passed
  // wrongly.
  return dravolin::FieldText<N>(field).text;
}

// Compares slot by slot. If slot 2 goes from pid 100 to pid 200, the result is pid-freed 100,
// pid-registered 200 and a key-added for each key of 200.
void ProtectedChanges(const MainSegment& was, const MainSegment& now, std::vector<Event>& out) {
  for (int s = 0; s < DRAVOLIN_PID_SLOTS; ++s) {
    const uint32_t a = dravolin::Load(was.ProtectPids[s]), b = dravolin::Load(now.ProtectPids[s]);
    if (a != 0 && a != b) out.push_back(Event("pid-freed").Number("pid", a).Number("slot", s));
    if (b != 0 && a != b) out.push_back(Event("pid-registered").Number("pid", b).Number("slot", s));
    // An emptied slot is told by pid-freed alone; its keys get no events of their own.
    if (b == 0) continue;
    for (int c = 0; c < DRAVOLIN_KEYS_PER_PID; ++c) {
      // When the slot has changed hands, the old keys belonged to the former process, so the new
      // one is compared with an empty row.
      const int32_t ka = a == b ? dravolin::Load(was.DependKeyRows[s][c]) : 0,
                    kb = dravolin::Load(now.DependKeyRows[s][c]);
      // Cells are compared by position: 5 replaced by 7 gives key-removed 5 and then key-added 7.
      if (ka != 0 && ka != kb) out.push_back(Event("key-removed").Number("pid", b).Number("key", ka));
      if (kb != 0 && ka != kb) out.push_back(Event("key-added").Number("pid", b).Number("key", kb));
    }
  }
}

void WindowChanges(const MainSegment& was, const MainSegment& now, std::vector<Event>& out) {
  for (int i = 0; i < DRAVOLIN_WINDOW_ENTRIES; ++i) {
    const DependWindowEntry &a = was.DependWindowEntries[i], &b = now.DependWindowEntries[i];
    const bool used_a = dravolin::Load(a.Kind) != DRAVOLIN_WINDOW_KIND_FREE;
    const bool used_b = dravolin::Load(b.Kind) != DRAVOLIN_WINDOW_KIND_FREE;
    // An entry is the same while both window and process id match; a change of kind alone gives no
    // event.
    const bool same = used_a && used_b && dravolin::Load(a.Window) == dravolin::Load(b.Window) &&
                      dravolin::Load(a.ProcessId) == dravolin::Load(b.ProcessId);
    // Removal goes out before the new record, so a reused slot reads in a sensible order.
    if (used_a && !same)
      out.push_back(Event("window-removed").Number("slot", i).Text("window", Hex32(dravolin::Load(a.Window))));
    if (used_b && !same)
      out.push_back(Event("window-recorded")
                        .Number("slot", i)
                        .Number("kind", dravolin::Load(b.Kind))
                        .Number("pid", dravolin::Load(b.ProcessId))
                        .Text("window", Hex32(dravolin::Load(b.Window))));
  }
}

// Both arrays must hold at least the given number of slots. Names are compared byte for byte, so a
// change of case counts as a change.
void ListChanges(const char* list, const NameSlot* was, const NameSlot* now, int slots, std::vector<Event>& out) {
  for (int i = 0; i < slots; ++i) {
    const std::string a = TextOf(was[i].Text), b = TextOf(now[i].Text);
    if (a == b) continue;
    // A slot holds no name in two ways: its text is empty or it is the erased mark. Going from one
    // to the other gives no event.
    const bool erased = b.empty() || b == dravolin::kErasedNameMark;
    // For "a.exe" overwritten by "b.exe" this reports entry-replaced with a.exe, and the line
    // below adds entry-inserted with b.exe. If the slot is erased, only entry-erased with a.exe
    // appears.
    if (!a.empty() && a != dravolin::kErasedNameMark)
      out.push_back(
          Event(erased ? "entry-erased" : "entry-replaced").Text("list", list).Number("slot", i).Text("name", a));
    if (!erased) out.push_back(Event("entry-inserted").Text("list", list).Number("slot", i).Text("name", b));
  }
}

// All plain settings share one event kind and are told apart by the setting field, so a new
// setting needs only another call in SettingChanges.
void ValueChange(const char* what, std::int64_t a, std::int64_t b, std::vector<Event>& out) {
  if (a != b) out.push_back(Event("setting-changed").Text("setting", what).Number("from", a).Number("to", b));
}
void TextChange(const char* what, const std::string& a, const std::string& b, std::vector<Event>& out) {
  if (a != b) out.push_back(Event("setting-changed").Text("setting", what).Text("from", a).Text("to", b));
}

void SettingChanges(const Picture& was, const Picture& now, std::vector<Event>& out) {
  const MainSegment &a = was.Main(), &b = now.Main();
  ValueChange("piece", dravolin::Load(a.Piece), dravolin::Load(b.Piece), out);
  ValueChange("default-protect", dravolin::Load(a.DefaultProtect), dravolin::Load(b.DefaultProtect), out);
  TextChange("domain", TextOf(a.Domain), TextOf(b.Domain), out);
  TextChange("image-path", TextOf(a.ImagePath), TextOf(b.ImagePath), out);
  TextChange("clipboard-owner", TextOf(a.ClipboardOwner), TextOf(b.ClipboardOwner), out);
  TextChange("config-path", TextOf(was.Qmv().QmvConfigPath), TextOf(now.Qmv().QmvConfigPath), out);
  for (int32_t code = dravolin::kFirstOptionCode; code <= dravolin::kLastOptionCode; ++code) {
    const auto slot = dravolin::OptionSlot(code);
    // A code without a field has a null member pointer and is skipped. Otherwise the same pointer
    // picks the same field in both pictures.
    if (slot == nullptr || dravolin::Load(a.*slot) == dravolin::Load(b.*slot)) continue;
    out.push_back(Event("option-changed")
                      .Number("code", code)
                      .Number("from", dravolin::Load(a.*slot))
                      .Number("to", dravolin::Load(b.*slot)));
  }
  for (int32_t code = dravolin::kFirstPolicyCode; code <= dravolin::kLastPolicyCode; ++code) {
    // Looked up in each picture, as the result points into that picture's bytes. The same code
    // gives the same sort of field on both sides, so testing pb is enough before pa is read.
    const dravolin::PolicyField pa = dravolin::FindPolicy(was.Qmv(), code), pb = dravolin::FindPolicy(now.Qmv(), code);
    if (pb.text != nullptr) {
      // Policy texts differ in width, which is known only at run time, so TextOf cannot be used.
      // At most width - 1 bytes are taken.
      const std::string ta(pa.text, dravolin::BoundedLength(pa.text, pa.width - 1)),
          tb(pb.text, dravolin::BoundedLength(pb.text, pb.width - 1));
      // Policy events carry only the new value, unlike settings and options, which also give the
      // old one.
      if (ta != tb) out.push_back(Event("policy-changed").Number("code", code).Text("to", tb));
    } else if (pb.value != nullptr && dravolin::Load(*pa.value) != dravolin::Load(*pb.value)) {
      out.push_back(Event("policy-changed").Number("code", code).Number("to", dravolin::Load(*pb.value)));
    }
  }
}

void QmvAndLogChanges(const Picture& was, const Picture& now, std::vector<Event>& out) {
  for (int s = 0; s < DRAVOLIN_PID_SLOTS; ++s) {
    const uint32_t a = dravolin::Load(was.Qmv().QmvPids[s]), b = dravolin::Load(now.Qmv().QmvPids[s]);
    if (a != 0 && a != b) out.push_back(Event("document-pid-freed").Number("pid", a).Number("slot", s));
    if (b != 0 && a != b) out.push_back(Event("document-pid-registered").Number("pid", b).Number("slot", s));
  }
  for (int r = 0; r < DRAVOLIN_ADMINLOG_RECORDS; ++r) {
    const AdminLogRecord &a = was.Log().AdminLogRecords[r], &b = now.Log().AdminLogRecords[r];
    // A record is in use while its LogPid is above zero; zero and negative values count as free.
    const bool used_a = dravolin::Load(a.LogPid) > 0, used_b = dravolin::Load(b.LogPid) > 0;
    // Compares the whole record, so a change in a field that the event does not print is still
    // reported as log-stored.
    const bool same = used_a && used_b && std::memcmp(&a, &b, sizeof a) == 0;
    // A record that is overwritten while in use gives only log-stored; log-freed is kept for one
    // that became free.
    if (used_a && !same && !used_b) out.push_back(Event("log-freed").Number("record", r).Number("pid", a.LogPid));
    if (used_b && !same)
      out.push_back(Event("log-stored")
                        .Number("record", r)
                        .Number("pid", dravolin::Load(b.LogPid))
                        .Number("key_number", dravolin::Load(b.LogKeyNumber))
                        .Text("key_name", TextOf(b.LogKeyName)));
  }
}

// Events come out grouped by subject in this fixed order, not in the order in which the changes
// happened between the two pictures.
std::vector<Event> Changes(const Picture& was, const Picture& now) {
  std::vector<Event> out;
  ProtectedChanges(was.Main(), now.Main(), out);
  WindowChanges(was.Main(), now.Main(), out);
  ListChanges("except", was.Main().ExceptNames, now.Main().ExceptNames, DRAVOLIN_NAME_SLOTS, out);
  ListChanges("inject", was.Except().InjectExcept.Names, now.Except().InjectExcept.Names, DRAVOLIN_NAME_SLOTS, out);
  ListChanges("clipboard", was.Except().ClipboardExcept.Names, now.Except().ClipboardExcept.Names, DRAVOLIN_NAME_SLOTS,
              out);
  ListChanges("qmv-process", was.Qmv().QmvProtectNames, now.Qmv().QmvProtectNames, DRAVOLIN_NAME_SLOTS, out);
  ListChanges("qmv-document", was.Qmv().QmvDocumentNames, now.Qmv().QmvDocumentNames, DRAVOLIN_NAME_SLOTS, out);
  SettingChanges(was, now, out);
  QmvAndLogChanges(was, now, out);
  return out;
}

// ---- diff: the same changes between two pictures made from status JSON ----

// An index read from a snapshot, within 0..limit-1; -1 otherwise (a hostile
// or broken file is read within every field).
int Index(const JsonValue& v, int limit) {
  // The range is tested before the cast, so a number such as 4294967297 is refused before
  // narrowing could alter it.
  return v.kind == JsonValue::Kind::kNumber && v.number >= 0 && v.number < limit ? static_cast<int>(v.number) : -1;
}
// For values that are only compared and printed; a number used as an array index goes through
// Index instead.
std::int32_t Int(const JsonValue& v) { return static_cast<std::int32_t>(v.number); }

template <std::size_t N>
void Put(char (&field)[N], const JsonValue& v) {
  dravolin::StoreText(field, v.text.c_str());
}

void PutList(NameSlot* slots, const JsonValue& list) {
  // Entries are placed by their slot number, not by their order in the file, because ListChanges
  // compares slot by slot. Slots not named stay empty, and if a slot is named twice the later
  // entry wins.
  for (const JsonValue& e : list["entries"].items) {
    const int slot = Index(e["slot"], DRAVOLIN_NAME_SLOTS);
    if (slot >= 0) Put(slots[slot].Text, e["name"]);
  }
}

// Reads the keys that the Show functions write, such as "slot", "pid" and "keys" from
// ShowProtected, so both sides must keep the same names. The segment must be zeroed beforehand,
// since only what the document holds is written.
void PutMain(MainSegment& m, const JsonValue& status) {
  const JsonValue& settings = status["settings"];
  m.Piece = Int(settings["piece"]);
  m.DefaultProtect = Int(settings["default_protect"]);
  Put(m.Domain, settings["domain"]);
  Put(m.ImagePath, settings["image_path"]);
  Put(m.ClipboardOwner, settings["clipboard_owner"]);
  PutList(m.ExceptNames, status["lists"]["except"]);
  for (const JsonValue& p : status["protected_processes"]["processes"].items) {
    const int slot = Index(p["slot"], DRAVOLIN_PID_SLOTS);
    if (slot < 0) continue;
    m.ProtectPids[slot] = static_cast<std::uint32_t>(p["pid"].number);
    // The status leaves out empty cells, so keys are packed from cell 0 on; any beyond the row's
    // size are dropped.
    int cell = 0;
    for (const JsonValue& key : p["keys"].items)
      if (cell < DRAVOLIN_KEYS_PER_PID) m.DependKeyRows[slot][cell++] = Int(key);
  }
  for (const JsonValue& e : status["windows"]["entries"].items) {
    const int slot = Index(e["slot"], DRAVOLIN_WINDOW_ENTRIES);
    if (slot < 0) continue;
    m.DependWindowEntries[slot].Kind = Int(e["kind"]);
    m.DependWindowEntries[slot].ProcessId = static_cast<std::uint32_t>(e["pid"].number);
    // The status has the window as Hex32 text. Base 16 accepts the 0x prefix, so "0x0000001f"
    // gives 31.
    m.DependWindowEntries[slot].Window =
        static_cast<std::uint32_t>(std::strtoul(e["window"].text.c_str(), nullptr, 16));
  }
  // Options are stored under their code as text, so the number is turned into a string to find its
  // member.
  for (std::int32_t code = dravolin::kFirstOptionCode; code <= dravolin::kLastOptionCode; ++code)
    if (const auto slot = dravolin::OptionSlot(code)) m.*slot = Int(status["options"][std::to_string(code)]);
}

void PutQmv(QmvSegment& q, const JsonValue& status) {
  const JsonValue& document = status["document_protection"];
  Put(q.QmvConfigPath, document["config_path"]);
  for (const JsonValue& p : document["processes"].items) {
    const int slot = Index(p["slot"], DRAVOLIN_PID_SLOTS);
    if (slot >= 0) q.QmvPids[slot] = static_cast<std::uint32_t>(p["pid"].number);
  }
  for (std::int32_t code = dravolin::kFirstPolicyCode; code <= dravolin::kLastPolicyCode; ++code) {
    const JsonValue& v = document["policies"][std::to_string(code)];
    const dravolin::PolicyField field = dravolin::FindPolicy(q, code);
    if (field.text != nullptr) {
      char* text = const_cast<char*>(field.text);  // q is this picture's own copy
      // Cut to leave room for the terminator: with a width of 64, a text of 100 bytes is stored as
      // 63 and a NUL. The width must be at least 1, or the subtraction would wrap.
      const std::size_t n = std::min(v.text.size(), field.width - 1);
      std::memcpy(text, v.text.data(), n);
      text[n] = '\0';
    } else if (field.value != nullptr) {
      *const_cast<std::int32_t*>(field.value) = Int(v);
    }
  }
  PutList(q.QmvProtectNames, status["lists"]["qmv-process"]);
  PutList(q.QmvDocumentNames, status["lists"]["qmv-document"]);
}

void PutLog(AdminLogSegment& log, const JsonValue& status) {
  for (const JsonValue& r : status["admin_log"]["records"].items) {
    const int index = Index(r["record"], DRAVOLIN_ADMINLOG_RECORDS);
    if (index < 0) continue;
    AdminLogRecord& rec = log.AdminLogRecords[index];
    // Fields that no event prints are filled too, because QmvAndLogChanges compares records whole;
    // one left out here would be zero on both sides and its changes would go unseen.
    rec.LogPid = Int(r["pid"]);
    rec.LogKeyNumber = Int(r["key_number"]);
    Put(rec.LogKeyName, r["key_name"]);
    Put(rec.LogKeyCode, r["key_code"]);
    Put(rec.LogShortText, r["short_text"]);
    Put(rec.LogMediumText, r["medium_text"]);
    Put(rec.LogSecondName, r["second_name"]);
    Put(rec.LogLongText, r["long_text"]);
    int v = 0;
    // Values after the sixth are ignored.
    for (const JsonValue& value : r["values"].items)
      if (v < 6) rec.LogValues[v++] = Int(value);
  }
}

// The picture a `status --json` document shows: every field that the
// changes compare, and zero elsewhere. Both sides of a diff are made this
// way, so that they compare alike.
bool PictureOfStatus(const std::string& text, Picture* p, std::string* error) {
  // *p is sized only after all checks have passed, so on failure it must not be compared; *error
  // then holds the reason for the caller to print.
  JsonValue status;
  if (!ParseJson(text, &status, error)) return false;
  // Other JSON can parse just as well. Without this test its missing keys could pass for an empty
  // state, and the diff would report everything as removed or added.
  if (status.kind != JsonValue::Kind::kObject || status["settings"].kind != JsonValue::Kind::kObject) {
    *error = "not the JSON of `dravolinctl status --json`";
    return false;
  }
  // A document of another format may use the same key with another meaning, so it is refused
  // rather than compared.
  if (status["format"].number != std::stoi(DRAVOLIN_JSON_FORMAT)) {
    *error = "a status of another format (" + std::to_string(status["format"].number) + ")";
    return false;
  }
  // Gives each section its exact size, filled with zeros, before Edit casts the bytes. Fields that
  // the document lacks are then equal on both sides.
  dravolin::ForEachSection(
      [&](auto section) { p->bytes[decltype(section)::kIndex].assign(decltype(section)::kSize, 0); });
  PutMain(p->Edit<MainSegment>(), status);
  PutQmv(p->Edit<QmvSegment>(), status);
  PutList(p->Edit<ExceptSegment>().InjectExcept.Names, status["lists"]["inject"]);
  PutList(p->Edit<ExceptSegment>().ClipboardExcept.Names, status["lists"]["clipboard"]);
  PutLog(p->Edit<AdminLogSegment>(), status);
  return true;
}

bool ReadFileText(const std::string& path, std::string* text) {
  // Binary mode keeps line ends as they are in the file. An empty file is not a failure here; it
  // yields an empty text, which is left to the JSON parser to judge.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return true;
}

}  // namespace

// With one file, compares it with the state now; with two, the first with the second. The live
// state also goes through its JSON form, so both sides lose the same details, such as the cell of
// a key.
int Diff(const Args& a, const Options& o) {
  Picture sides[2];
  for (std::size_t i = 0; i < 2; ++i) {
    std::string text, error;
    if (i < a.size()) {
      if (!ReadFileText(a[i], &text)) return Unable("diff", "cannot read " + TextQuoted(a[i]));
    } else {
      text = StatusJson();  // now
    }
    if (!PictureOfStatus(text, &sides[i], &error))
      return Unable("diff", (i < a.size() ? TextQuoted(a[i]) : std::string("the state now")) + ": " + error);
  }
  // Printed only once both sides have been read, so a failed diff gives no events at all.
  Event("compared").Text("from", a[0]).Text("to", a.size() > 1 ? a[1] : "now").Print(o.json);
  // The exit code is 0 whether or not there are differences; a script has to look at the events.
  for (const Event& e : Changes(sides[0], sides[1])) e.Print(o.json);
  return kExitOk;
}

int Events(const Args& a, const Options& o) {
  const char* usage = "usage: events [--interval MS] [--for SECONDS]";
  // A duration of 0 seconds means there is no time limit.
  std::uint32_t interval = 100, seconds = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // An option that comes last, without its value, fails the i + 1 test and ends in the usage
    // error.
    if (a[i] == "--interval" && i + 1 < a.size()) {
      if (!NeedUint32(a[++i], "interval", &interval)) return kExitUsage;
      // An interval of 0 would make the loop copy the sections again and again without a pause.
      if (interval == 0) return Usage("the interval is at least 1 ms");
    } else if (a[i] == "--for" && i + 1 < a.size()) {
      if (!NeedUint32(a[++i], "duration", &seconds)) return kExitUsage;
    } else {
      return Usage(usage);
    }
  }
  // Installed before the first look, so that an early Ctrl+C also ends the run in order.
  SetConsoleCtrlHandler(OnCtrl, TRUE);
  const DWORD end = GetTickCount() + seconds * 1000;
  // The starting point: what is already there is not reported, only what changes afterwards.
  Picture last = Look();
  Event("watching").Number("interval_ms", interval).Print(o.json);
  // The tick counter wraps after about 49.7 days, so the difference is taken first and read as
  // signed: with end at 0x10 and the counter at 0xFFFFFFF0, 32 ms remain. This holds for spans
  // below 2^31 ms.
  while (g_stop == 0 && (seconds == 0 || static_cast<std::int32_t>(end - GetTickCount()) > 0)) {
    // A change made and undone within one interval goes unseen. Stop and time limit are checked
    // only after the sleep and the look that follows, so a long interval delays the end.
    Sleep(interval);
    Picture now = Look();
    for (const Event& e : Changes(last, now)) e.Print(o.json);
    // Each look is compared with the one just before it, so a change is reported once; moving
    // hands over the buffers without another copy.
    last = std::move(now);
  }
  return kExitOk;
}

}  // namespace ctl
