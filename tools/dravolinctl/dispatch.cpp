// The dispatcher: a command line checked against the command table before
// anything runs. It finds the command (or the nearest one), shows help for
// -h or --help anywhere before `--`, splits options from words (`--` ends
// the options, so that a text may begin with a dash; before it, a word
// that begins with a dash and is not a negative number is an option, and
// one that no form takes is refused by name), picks the form by its verbs
// and its number of words, refuses an option the form does not take, and
// parses every parameter and option value against its kind and range.
// Only then does the form's function run, with the values bound to it.
#include <algorithm>
#include <string>
#include <vector>

#include "cli.h"
#include "command_table.h"
#include "edit_distance.h"

namespace ctl {
namespace {

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string nearest = Nearest(word, candidates);
  return nearest.empty() ? "" : " (did you mean '" + nearest + "'?)";
}

int UsageOf(const CommandRow& row, const std::string& problem) {
  std::string text = problem + "\nusage:";
  for (const Form& form : row.forms) text += "\n  " + FormUsage(row, form);
  return Usage(text);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The magnitude of digits in a base, no more than `limit`; false when a
// character is no digit of the base, or the value passes the limit.
bool Magnitude(const std::string& digits, int base, unsigned long long limit, unsigned long long* out) {
  if (digits.empty()) return false;
  unsigned long long value = 0;
  for (const char c : digits) {
    const int d = base == 16 ? HexDigit(c) : IsDigit(c) ? c - '0' : -1;
    if (d < 0 || value > (limit - static_cast<unsigned>(d)) / static_cast<unsigned>(base)) return false;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  *out = value;
  return true;
}

// A whole number: an optional minus, then decimal digits (leading zeros
// are decimal too) or 0x / 0X and hexadecimal digits; nothing around it.
bool ParseNumber(const std::string& text, std::int64_t* out) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string digits = text.substr(negative ? 1 : 0);
  const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  if (hex) digits.erase(0, 2);
  constexpr unsigned long long kMost = 1ULL << 63;  // |INT64_MIN|
  unsigned long long magnitude = 0;
  if (!Magnitude(digits, hex ? 16 : 10, negative ? kMost : kMost - 1, &magnitude)) return false;
  *out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

std::string RangeOf(const Word& w) {
  return std::to_string(w.min) + " to " + std::to_string(w.max) + ", decimal or 0x-hexadecimal";
}

// A parameter's value: its text checked against its kind and range.
bool ParseWord(const Word& w, const std::string& text, std::int64_t* value, std::string* problem) {
  switch (w.kind) {
    case WordKind::kVerb:
    case WordKind::kText:
      return true;
    case WordKind::kChoice:
      if (std::find(w.choices.begin(), w.choices.end(), text) != w.choices.end()) return true;
      *problem = std::string("unknown ") + w.what + " " + TextQuoted(text) + DidYouMean(text, w.choices) + "; the " +
                 w.what + "s are:";
      for (const std::string& c : w.choices) *problem += " " + c;
      return false;
    case WordKind::kInt32:
    case WordKind::kUint32:
    case WordKind::kHandle:
      if (ParseNumberInRange(text, w.min, w.max, value)) return true;
      *problem = TextQuoted(text) + " is not a valid " + w.what + " (" + RangeOf(w) + ")";
      return false;
  }
  return false;
}

// An option of the command line: its row in the table, and its value.
struct GivenOption {
  const OptionDef* option;
  std::string value;
};
struct Split {
  std::vector<std::string> words;
  std::vector<GivenOption> options;
};

// The options of the tool: any form of any command takes them. A form
// that does not take one refuses it by name.
std::vector<const OptionDef*> KnownOptions() {
  std::vector<const OptionDef*> all;
  for (const CommandRow& row : CommandTable())
    for (const Form& form : row.forms)
      for (const OptionDef& o : form.options)
        if (std::none_of(all.begin(), all.end(), [&](const OptionDef* a) { return std::string(a->name) == o.name; }))
          all.push_back(&o);
  return all;
}

// Before `--`, a word that begins with a dash is an option, unless it is a
// negative number.
bool LooksLikeOption(const std::string& w) { return w.size() >= 2 && w[0] == '-' && !IsDigit(w[1]); }

bool TakeOption(const CommandRow& row, const std::vector<std::string>& rest, std::size_t* i, Split* out, int* error) {
  static const std::vector<const OptionDef*> known = KnownOptions();
  const std::string& w = rest[*i];
  const auto found = std::find_if(known.begin(), known.end(), [&](const OptionDef* o) { return w == o->name; });
  if (found == known.end()) {
    std::vector<std::string> names;
    for (const OptionDef* o : known) names.emplace_back(o->name);
    *error =
        UsageOf(row, "unknown option " + TextQuoted(w) + DidYouMean(w, names) +
                         "; a text that begins with a dash goes after `--`, as in `" + row.name + " ... -- " + w + "`");
    return false;
  }
  std::string value;
  if ((*found)->takes_value) {
    if (*i + 1 >= rest.size()) {
      *error = UsageOf(row, std::string((*found)->name) + " needs a value: " + (*found)->value.name);
      return false;
    }
    value = rest[++*i];
  }
  out->options.push_back({*found, value});
  return true;
}

bool SplitOptions(const CommandRow& row, const std::vector<std::string>& rest, Split* out, int* error) {
  bool ended = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& w = rest[i];
    if (!ended && w == "--") {
      ended = true;
    } else if (ended || !LooksLikeOption(w)) {
      out->words.push_back(w);
    } else if (!TakeOption(row, rest, &i, out, error)) {
      return false;
    }
  }
  return true;
}

std::size_t RequiredWords(const Form& form) {
  return static_cast<std::size_t>(
      std::count_if(form.words.begin(), form.words.end(), [](const Word& w) { return !w.optional; }));
}

// Whether the form's verbs stand where the words have them.
bool VerbsMatch(const Form& form, const std::vector<std::string>& words) {
  for (std::size_t p = 0; p < form.words.size(); ++p) {
    if (form.words[p].kind != WordKind::kVerb) continue;
    if (p >= words.size() || words[p] != form.words[p].name) return false;
  }
  return true;
}

// A usage error for words that no form's verbs fit.
int UnknownVerb(const CommandRow& row, const std::vector<std::string>& words) {
  std::vector<std::string> verbs;
  std::size_t at = 0;
  for (const Form& form : row.forms)
    for (std::size_t p = 0; p < form.words.size(); ++p)
      if (form.words[p].kind == WordKind::kVerb) verbs.emplace_back(form.words[p].name), at = p;
  if (!verbs.empty() && words.size() > at)
    return UsageOf(row,
                   "unknown verb " + TextQuoted(words[at]) + " for '" + row.name + "'" + DidYouMean(words[at], verbs));
  return UsageOf(row, std::string("wrong arguments for '") + row.name + "'");
}

// The form the words name, or a usage error that says what is wrong.
const Form* ChooseForm(const CommandRow& row, const std::vector<std::string>& words, int* error) {
  bool verbs_seen = false;
  for (const Form& form : row.forms) {
    if (!VerbsMatch(form, words)) continue;
    verbs_seen = true;
    if (words.size() >= RequiredWords(form) && words.size() <= form.words.size()) return &form;
  }
  *error = verbs_seen ? UsageOf(row, std::string("wrong number of arguments for '") + row.name + "'")
                      : UnknownVerb(row, words);
  return nullptr;
}

std::size_t OptionIndex(const Form& form, const OptionDef& option) {
  for (std::size_t i = 0; i < form.options.size(); ++i)
    if (std::string(form.options[i].name) == option.name) return i;
  return form.options.size();
}

int Run(const CommandRow& row, const Form& form, const Split& split) {
  ParsedLine line;
  for (std::size_t p = 0; p < split.words.size(); ++p) {
    Parsed value{split.words[p], 0};
    std::string problem;
    if (!ParseWord(form.words[p], value.text, &value.number, &problem)) return UsageOf(row, problem);
    line.words.emplace_back(p, value);
  }
  for (const GivenOption& given : split.options) {
    const std::size_t index = OptionIndex(form, *given.option);
    if (index == form.options.size())
      return UsageOf(row, "'" + FormWords(row, form) + "' does not take " + given.option->name);
    Parsed value{given.value, 0};
    std::string problem;
    if (given.option->takes_value && !ParseWord(given.option->value, value.text, &value.number, &problem))
      return UsageOf(row, std::string(given.option->name) + ": " + problem);
    line.options.emplace_back(index, value);
  }
  return form.run(line);
}

bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w == "--") return false;
    if (w == "-h" || w == "--help") return true;
  }
  return false;
}

// An option that no form of the command takes is refused by name.
bool EveryOptionTaken(const CommandRow& row, const Split& split, int* error) {
  for (const GivenOption& given : split.options) {
    if (std::any_of(row.forms.begin(), row.forms.end(),
                    [&](const Form& f) { return OptionIndex(f, *given.option) != f.options.size(); }))
      continue;
    *error = UsageOf(row, std::string("'") + row.name + "' does not take " + given.option->name);
    return false;
  }
  return true;
}

int RunCommand(const CommandRow& row, const std::vector<std::string>& rest) {
  if (AsksForHelp(rest)) return PrintCommandHelp(row), kExitOk;
  Split split;
  int error = kExitUsage;
  if (!SplitOptions(row, rest, &split, &error) || !EveryOptionTaken(row, split, &error)) return error;
  const Form* form = ChooseForm(row, split.words, &error);
  return form == nullptr ? error : Run(row, *form, split);
}

}  // namespace

bool ParseNumberInRange(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t* out) {
  std::int64_t value = 0;
  if (!ParseNumber(text, &value) || value < min || value > max) return false;
  *out = value;
  return true;
}

const CommandRow* FindCommand(const std::string& name) {
  for (const CommandRow& row : CommandTable())
    if (name == row.name) return &row;
  return nullptr;
}

// -h and --help in the command's place are `help`, with the command after
// them if one is given.
int Dispatch(const std::vector<std::string>& command_line) {
  std::vector<std::string> words = command_line;
  if (words.empty()) return PrintGeneralHelp(), kExitOk;
  if (words[0] == "-h" || words[0] == "--help") words[0] = "help";
  if (words[0] == "--version") words[0] = "version";
  const CommandRow* row = FindCommand(words[0]);
  if (row == nullptr) return UnknownCommand(words[0]);
  return RunCommand(*row, std::vector<std::string>(words.begin() + 1, words.end()));
}

}  // namespace ctl
