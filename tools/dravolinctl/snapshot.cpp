#include "snapshot.h"

#include <cstring>

#include "common/untrusted_fields.h"
#include "document/qmv_settings.h"
#include "json_reader.h"
#include "lists/name_lists.h"
#include "manager/options.h"
#include "output_format.h"

namespace ctl {
namespace {

using Kind = JsonValue::Kind;

// Reads fields of the document, each by its path in it; the first problem
// is kept, and every later read is a no-op.
class Reader {
 public:
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // An integer field, or 0 when it is absent or null.
  std::int64_t Integer(const JsonValue& v, const std::string& path, std::int64_t min, std::int64_t max) {
    if (!ok() || v.kind == Kind::kNull) return 0;
    std::int64_t value = 0;
    std::string why;
    if (!v.Integer(min, max, &value, &why)) Fail(path + ": " + why);
    return value;
  }
  std::int32_t Int32(const JsonValue& v, const std::string& path) {
    return static_cast<std::int32_t>(Integer(v, path, INT32_MIN, INT32_MAX));
  }
  std::uint32_t Uint32(const JsonValue& v, const std::string& path) {
    return static_cast<std::uint32_t>(Integer(v, path, 0, UINT32_MAX));
  }
  bool Flag(const JsonValue& v, const std::string& path) {
    if (!ok() || v.kind == Kind::kNull) return false;
    if (v.kind != Kind::kBool) Fail(path + ": not true or false");
    return v.boolean;
  }
  // A text into a field of N bytes, with its terminator.
  template <std::size_t N>
  void Text(const JsonValue& v, const std::string& path, char (&field)[N]) {
    if (!ok() || v.kind == Kind::kNull) return;
    if (v.kind != Kind::kString) return Fail(path + ": not a text");
    if (v.text.find('\0') != std::string::npos)
      return Fail(path + ": a text that holds a zero byte (\\u0000), which no field can hold");
    if (v.text.size() >= N)
      return Fail(path + ": a text of " + std::to_string(v.text.size()) + " bytes where at most " +
                  std::to_string(N - 1) + " fit");
    std::memcpy(field, v.text.c_str(), v.text.size() + 1);
  }
  // The elements of an array of at most `capacity`.
  const std::vector<JsonValue>& Items(const JsonValue& v, const std::string& path, std::size_t capacity) {
    static const std::vector<JsonValue> kNone;
    if (!ok() || v.kind == Kind::kNull) return kNone;
    if (v.kind != Kind::kArray) return Fail(path + ": not an array"), kNone;
    if (v.items.size() > capacity)
      return Fail(path + ": " + std::to_string(v.items.size()) + " elements where at most " + std::to_string(capacity) +
                  " fit"),
             kNone;
    return v.items;
  }
  // An index into a table of `limit` entries, given only once.
  int Index(const JsonValue& v, const std::string& path, int limit, std::vector<bool>& seen) {
    const int index = static_cast<int>(Integer(v, path, 0, limit - 1));
    if (!ok()) return -1;
    if (seen.empty()) seen.assign(static_cast<std::size_t>(limit), false);
    if (seen[static_cast<std::size_t>(index)]) return Fail(path + ": " + std::to_string(index) + " given twice"), -1;
    seen[static_cast<std::size_t>(index)] = true;
    return index;
  }
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
  }

 private:
  std::string error_;
};

std::string At(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

// each(element, its path, its index) for the elements of a table's array,
// each naming its index (`index_key`) in 0..limit-1 once; the array holds at
// most `limit` of them.
template <typename Each>
void ForEachEntry(Reader& in, const JsonValue& array, const std::string& path, const char* index_key, int limit,
                  Each each) {
  std::vector<bool> seen;
  const auto& elements = in.Items(array, path, static_cast<std::size_t>(limit));
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const std::string at = At(path, i);
    const int index = in.Index(elements[i][index_key], at + "." + index_key, limit, seen);
    if (index >= 0) each(elements[i], at, index);
  }
}

// An entry shown as erased holds the mark an erasure leaves in its slot.
void ReadList(Reader& in, NameSlot* slots, const JsonValue& list, const std::string& path) {
  ForEachEntry(in, list["entries"], path + ".entries", "slot", DRAVOLIN_NAME_SLOTS,
               [&](const JsonValue& e, const std::string& at, int slot) {
                 if (in.Flag(e["erased"], at + ".erased")) {
                   std::memcpy(slots[slot].Text, dravolin::kErasedNameMark, sizeof dravolin::kErasedNameMark);
                 } else {
                   in.Text(e["name"], at + ".name", slots[slot].Text);
                 }
               });
}

void ReadProcesses(Reader& in, MainSegment& m, std::set<std::uint32_t>& ended, const JsonValue& status) {
  ForEachEntry(in, status["protected_processes"]["processes"], "protected_processes.processes", "slot",
               DRAVOLIN_PID_SLOTS, [&](const JsonValue& p, const std::string& at, int slot) {
                 m.ProtectPids[slot] = in.Uint32(p["pid"], at + ".pid");
                 if (p["alive"].kind != Kind::kNull && !in.Flag(p["alive"], at + ".alive"))
                   ended.insert(m.ProtectPids[slot]);
                 const auto& keys = in.Items(p["keys"], at + ".keys", DRAVOLIN_KEYS_PER_PID);
                 for (std::size_t k = 0; k < keys.size(); ++k)
                   m.DependKeyRows[slot][k] = in.Int32(keys[k], At(at + ".keys", k));
               });
}

void ReadWindows(Reader& in, MainSegment& m, const JsonValue& status) {
  ForEachEntry(in, status["windows"]["entries"], "windows.entries", "slot", DRAVOLIN_WINDOW_ENTRIES,
               [&](const JsonValue& e, const std::string& at, int slot) {
                 DependWindowEntry& entry = m.DependWindowEntries[slot];
                 entry.Kind = in.Int32(e["kind"], at + ".kind");
                 entry.ProcessId = in.Uint32(e["pid"], at + ".pid");
                 std::uint32_t window = 0;
                 if (e["window"].kind != Kind::kNull && !ParseHex32(e["window"].text, &window))
                   in.Fail(at + ".window: not a handle written as 0x and eight hexadecimal digits");
                 entry.Window = window;
               });
}

void ReadMain(Reader& in, Picture& p, const JsonValue& status) {
  MainSegment& m = p.Edit<MainSegment>();
  const JsonValue& settings = status["settings"];
  m.Piece = in.Int32(settings["piece"], "settings.piece");
  m.DefaultProtect = in.Int32(settings["default_protect"], "settings.default_protect");
  in.Text(settings["domain"], "settings.domain", m.Domain);
  in.Text(settings["image_path"], "settings.image_path", m.ImagePath);
  in.Text(settings["clipboard_owner"], "settings.clipboard_owner", m.ClipboardOwner);
  ReadProcesses(in, m, p.ended_protected, status);
  ReadWindows(in, m, status);
  for (std::int32_t code = dravolin::kFirstOptionCode; code <= dravolin::kLastOptionCode; ++code) {
    const std::string key = std::to_string(code);
    if (const auto slot = dravolin::OptionSlot(code)) m.*slot = in.Int32(status["options"][key], "options." + key);
  }
}

void ReadDocument(Reader& in, Picture& p, const JsonValue& status) {
  QmvSegment& q = p.Edit<QmvSegment>();
  const JsonValue& document = status["document_protection"];
  in.Text(document["config_path"], "document_protection.config_path", q.QmvConfigPath);
  ForEachEntry(in, document["processes"], "document_protection.processes", "slot", DRAVOLIN_PID_SLOTS,
               [&](const JsonValue& process, const std::string& at, int slot) {
                 q.QmvPids[slot] = in.Uint32(process["pid"], at + ".pid");
                 const JsonValue& alive = process["alive"];
                 if (alive.kind != Kind::kNull && !in.Flag(alive, at + ".alive"))
                   p.ended_document.insert(q.QmvPids[slot]);
               });
  for (std::int32_t code = dravolin::kFirstPolicyCode; code <= dravolin::kLastPolicyCode; ++code) {
    const std::string key = std::to_string(code);
    const JsonValue& v = document["policies"][key];
    const auto field = dravolin::FindPolicy(q, code);
    if (field.value != nullptr) *field.value = in.Int32(v, "document_protection.policies." + key);
    if (field.text == nullptr || v.kind == Kind::kNull) continue;
    if (v.kind != Kind::kString || v.text.size() >= field.width || v.text.find('\0') != std::string::npos) {
      in.Fail("document_protection.policies." + key + ": not a text that fits its field of " +
              std::to_string(field.width - 1) + " characters");
      continue;
    }
    std::memcpy(field.text, v.text.c_str(), v.text.size() + 1);
  }
}

void ReadLog(Reader& in, AdminLogSegment& log, const JsonValue& status) {
  ForEachEntry(in, status["admin_log"]["records"], "admin_log.records", "record", DRAVOLIN_ADMINLOG_RECORDS,
               [&](const JsonValue& r, const std::string& at, int index) {
                 AdminLogRecord& rec = log.AdminLogRecords[index];
                 rec.LogPid = in.Int32(r["pid"], at + ".pid");
                 rec.LogKeyNumber = in.Int32(r["key_number"], at + ".key_number");
                 in.Text(r["key_name"], at + ".key_name", rec.LogKeyName);
                 in.Text(r["key_code"], at + ".key_code", rec.LogKeyCode);
                 in.Text(r["short_text"], at + ".short_text", rec.LogShortText);
                 in.Text(r["medium_text"], at + ".medium_text", rec.LogMediumText);
                 in.Text(r["second_name"], at + ".second_name", rec.LogSecondName);
                 in.Text(r["long_text"], at + ".long_text", rec.LogLongText);
                 constexpr std::size_t kValues = sizeof rec.LogValues / sizeof rec.LogValues[0];
                 const auto& values = in.Items(r["values"], at + ".values", kValues);
                 for (std::size_t v = 0; v < values.size(); ++v)
                   rec.LogValues[v] = in.Int32(values[v], At(at + ".values", v));
               });
}

}  // namespace

bool SnapshotOfStatus(const std::string& json, Snapshot* out, std::string* error) {
  JsonValue status;
  if (!ParseJson(json, &status, error)) return false;
  if (status.kind != Kind::kObject || status["settings"].kind != Kind::kObject) {
    *error = "not the JSON of `dravolinctl status --json`";
    return false;
  }
  Reader in;
  const std::int64_t format = in.Integer(status["format"], "format", 0, INT32_MAX);
  if (in.ok() && format != kJsonFormat) {
    *error = "a status of another format (" + std::to_string(format) + ", this tool reads " +
             std::to_string(kJsonFormat) + ")";
    return false;
  }
  if (status["taken"].kind == Kind::kString) out->taken = status["taken"].text;
  ReadMain(in, out->picture, status);
  ReadDocument(in, out->picture, status);
  for (const dravolin::NameListInfo& list : dravolin::kNameLists) {
    const std::string path = std::string("lists.") + list.key;
    const JsonValue& value = status["lists"][list.key];
    dravolin::OnListSection(list.list, 0, [&](auto tag) {
      ReadList(in, dravolin::ListFieldsOf(out->picture.Edit<typename decltype(tag)::type>(), list.list).slots, value,
               path);
      return 0;
    });
  }
  ReadLog(in, out->picture.Edit<AdminLogSegment>(), status);
  if (!in.ok()) *error = in.error();
  return in.ok();
}

}  // namespace ctl
