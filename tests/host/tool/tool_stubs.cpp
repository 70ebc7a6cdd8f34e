#include "tool_stubs.h"

#include <optional>

#include "commands.h"
#include "latin1_decoder.h"

namespace ctl {
namespace stub {

Ran ran;
std::string out, err;
namespace {
int exit_code = 0;
}

void Reset(int code) {
  ran = {};
  out.clear();
  err.clear();
  exit_code = code;
}

}  // namespace stub

namespace {

// The values of a function, each as name=value, in the order of its struct.
class Values {
 public:
  template <typename T>
  Values& operator()(const char* name, const T& value) {
    Add(name, Text(value));
    return *this;
  }
  template <typename T>
  Values& operator()(const char* name, const std::optional<T>& value) {
    if (value) Add(name, Text(*value));
    return *this;
  }
  std::string text;

 private:
  static std::string Text(const std::string& v) { return "'" + v + "'"; }
  static std::string Text(bool v) { return v ? "yes" : "no"; }
  static std::string Text(void* v) { return std::to_string(reinterpret_cast<std::uintptr_t>(v)); }
  template <typename N>
  static std::string Text(N v) {
    return std::to_string(v);
  }
  void Add(const char* name, const std::string& value) { text += (text.empty() ? "" : " ") + (name + ("=" + value)); }
};

std::string Of(const JsonValues& v) { return Values()("json", v.json).text; }
std::string Of(const NoValues&) { return ""; }
std::string Of(const SettingValues& v) { return Values()("name", v.name)("json", v.json).text; }
std::string Of(const SetSettingValues& v) { return Values()("name", v.name)("value", v.value).text; }
std::string Of(const TextValues& v) { return Values()("text", v.text)("json", v.json).text; }
std::string Of(const ListValues& v) { return Values()("list", v.list)("json", v.json).text; }
std::string Of(const ListTextValues& v) { return Values()("list", v.list)("text", v.text)("json", v.json).text; }
std::string Of(const PidKeyValues& v) { return Values()("pid", v.pid)("key", v.key).text; }
std::string Of(const PidValues& v) { return Values()("pid", v.pid).text; }
std::string Of(const WindowValues& v) { return Values()("window", v.window).text; }
std::string Of(const ModeValues& v) { return Values()("mode", v.mode)("json", v.json).text; }
std::string Of(const CodeValues& v) { return Values()("code", v.code)("json", v.json).text; }
std::string Of(const PolicySetValues& v) { return Values()("code", v.code)("value", v.value).text; }
std::string Of(const OptionSetValues& v) {
  return Values()("code", v.code)("value", v.value)("confirm", v.confirm).text;
}
std::string Of(const PathValues& v) { return Values()("path", v.path).text; }
std::string Of(const LogAddValues& v) {
  return Values()("pid", v.pid)("key", v.key)("name", v.name)("code", v.code)("text", v.text).text;
}
std::string Of(const LogDelValues& v) { return Values()("pid", v.pid)("key", v.key).text; }
std::string Of(const LogDelKeyValues& v) {
  return Values()("pid", v.pid)("key", v.key)("name", v.name)("code", v.code).text;
}
std::string Of(const ExplainValues& v) {
  return Values()("subject", v.subject)("document", v.document)("json", v.json).text;
}
std::string Of(const EventsValues& v) {
  return Values()("interval_ms", v.interval_ms)("seconds", v.seconds)("json", v.json).text;
}
std::string Of(const DiffValues& v) { return Values()("from", v.from)("to", v.to)("json", v.json).text; }
std::string Of(const CheckValues& v) { return Values()("repair", v.repair)("json", v.json).text; }
std::string Of(const DumpValues& v) { return Values()("offset", v.offset)("length", v.length).text; }
std::string Of(const HoldValues& v) { return Values()("seconds", v.seconds).text; }

template <typename V>
int Record(const char* function, const V& values) {
  ++stub::ran.calls;
  stub::ran.function = function;
  stub::ran.values = Of(values);
  return stub::exit_code;
}

void RecordPart(Report& r, const char* part) {
  Record(part, NoValues{});
  r.Field("part", part);
}

}  // namespace

#define DRAVOLIN_STUB(Function, ValuesType) \
  int Function(const ValuesType& v) { return Record(#Function, v); }
DRAVOLIN_STUB(GetSetting, SettingValues)
DRAVOLIN_STUB(SetSetting, SetSettingValues)
DRAVOLIN_STUB(ShowOwnerNames, JsonValues)
DRAVOLIN_STUB(TestOwner, TextValues)
DRAVOLIN_STUB(ShowListCommand, ListValues)
DRAVOLIN_STUB(TestList, ListTextValues)
DRAVOLIN_STUB(InsertList, ListTextValues)
DRAVOLIN_STUB(EraseList, ListTextValues)
DRAVOLIN_STUB(AddDependCommand, PidKeyValues)
DRAVOLIN_STUB(DelDependCommand, PidKeyValues)
DRAVOLIN_STUB(SweepDepend, JsonValues)
DRAVOLIN_STUB(CountDepend, JsonValues)
DRAVOLIN_STUB(FlagDepend, JsonValues)
DRAVOLIN_STUB(AddHwnd, WindowValues)
DRAVOLIN_STUB(DelHwnd, WindowValues)
DRAVOLIN_STUB(AddQmv, PidValues)
DRAVOLIN_STUB(DelQmv, PidValues)
DRAVOLIN_STUB(FlagQmv, ModeValues)
DRAVOLIN_STUB(GetPolicy, CodeValues)
DRAVOLIN_STUB(SetPolicy, PolicySetValues)
DRAVOLIN_STUB(ShowConfigPath, JsonValues)
DRAVOLIN_STUB(SetConfigPath, PathValues)
DRAVOLIN_STUB(AddLog, LogAddValues)
DRAVOLIN_STUB(DelLog, LogDelValues)
DRAVOLIN_STUB(DelLogKey, LogDelKeyValues)
DRAVOLIN_STUB(GetOption, CodeValues)
DRAVOLIN_STUB(SetOption, OptionSetValues)
DRAVOLIN_STUB(Status, JsonValues)
DRAVOLIN_STUB(Sections, JsonValues)
DRAVOLIN_STUB(Check, CheckValues)
DRAVOLIN_STUB(Dump, DumpValues)
DRAVOLIN_STUB(CloseMap, NoValues)
DRAVOLIN_STUB(Hold, HoldValues)
DRAVOLIN_STUB(WaitHeld, NoValues)
DRAVOLIN_STUB(Release, NoValues)
DRAVOLIN_STUB(Version, JsonValues)
DRAVOLIN_STUB(Explain, ExplainValues)
DRAVOLIN_STUB(Events, EventsValues)
DRAVOLIN_STUB(Diff, DiffValues)
#undef DRAVOLIN_STUB

#define DRAVOLIN_PART_STUB(Show) \
  void Show(Report& r) { RecordPart(r, #Show); }
DRAVOLIN_PART_STUB(ShowProtected)
DRAVOLIN_PART_STUB(ShowWindows)
DRAVOLIN_PART_STUB(ShowQmv)
DRAVOLIN_PART_STUB(ShowPolicies)
DRAVOLIN_PART_STUB(ShowLog)
DRAVOLIN_PART_STUB(ShowOptions)
DRAVOLIN_PART_STUB(ShowManager)
#undef DRAVOLIN_PART_STUB

std::string TextQuoted(const std::string& bytes) {
  static const testing::Latin1Decoder decoder;  // the tests' texts are ASCII and Latin-1 bytes
  return QuoteDecoded(bytes, decoder);
}
void Out(const std::string& utf8) { stub::out += utf8; }
void Err(const std::string& utf8) { stub::err += utf8; }
void FlushOrEnd() {}

}  // namespace ctl
