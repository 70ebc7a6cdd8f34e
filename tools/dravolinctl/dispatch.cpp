// The dispatcher: a command line checked against the command table before
// anything runs. It finds the command (or the nearest one), shows help for
// -h or --help anywhere before `--`, splits options from words (`--` ends
// the options, so that a text may begin with a dash), picks the form by its
// verbs and its number of words, refuses an option the form does not take,
// and parses every parameter and option value against its kind and range.
// Only then does the form's function run.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& row : CommandTable()) names.emplace_back(row.name);
  return names;
}

int UsageOf(const CommandRow& row, const std::string& problem) {
  std::string text = problem + "\nusage:";
  for (const Form& form : row.forms) text += "\n  " + FormUsage(row, form);
  return Usage(text);
}

// A whole number in decimal or 0x-hexadecimal, nothing else around it.
bool ParseNumber(const std::string& text, std::int64_t* out) {
  if (text.empty() || text.find_first_of(" \t\n\r\v\f+") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const bool negative = text[0] == '-';
  const long long v = negative ? std::strtoll(text.c_str(), &end, 0)
                               : static_cast<long long>(std::min<unsigned long long>(
                                     std::strtoull(text.c_str(), &end, 0), static_cast<unsigned long long>(INT64_MAX)));
  if (errno != 0 || *end != '\0' || end == text.c_str()) return false;
  *out = v;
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

struct Split {
  std::vector<std::string> words;
  std::vector<std::pair<const OptionSpec*, std::string>> options;
};

// The options of the tool: any form of any command takes them. A form
// that does not take one refuses it by name.
std::vector<const OptionSpec*> KnownOptions() {
  std::vector<const OptionSpec*> all;
  for (const CommandRow& row : CommandTable())
    for (const Form& form : row.forms)
      for (const OptionSpec& o : form.options)
        if (std::none_of(all.begin(), all.end(), [&](const OptionSpec* a) { return std::string(a->name) == o.name; }))
          all.push_back(&o);
  return all;
}

bool SplitOptions(const CommandRow& row, const std::vector<std::string>& rest, Split* out, int* error) {
  static const std::vector<const OptionSpec*> known = KnownOptions();
  bool ended = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& w = rest[i];
    if (!ended && w == "--") {
      ended = true;
      continue;
    }
    if (ended || w.size() < 3 || w.compare(0, 2, "--") != 0) {
      out->words.push_back(w);
      continue;
    }
    const auto found = std::find_if(known.begin(), known.end(), [&](const OptionSpec* o) { return w == o->name; });
    if (found == known.end()) {
      std::vector<std::string> names;
      for (const OptionSpec* o : known) names.emplace_back(o->name);
      *error = UsageOf(row, "unknown option " + TextQuoted(w) + DidYouMean(w, names));
      return false;
    }
    std::string value;
    if ((*found)->takes_value) {
      if (i + 1 >= rest.size()) {
        *error = UsageOf(row, std::string((*found)->name) + " needs a value: " + (*found)->value.name);
        return false;
      }
      value = rest[++i];
    }
    out->options.emplace_back(*found, value);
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

// The form the words name, or a usage error that says what is wrong.
const Form* ChooseForm(const CommandRow& row, const std::vector<std::string>& words, int* error) {
  bool verbs_seen = false;
  for (const Form& form : row.forms) {
    if (!VerbsMatch(form, words)) continue;
    verbs_seen = true;
    if (words.size() >= RequiredWords(form) && words.size() <= form.words.size()) return &form;
  }
  if (verbs_seen) {
    *error = UsageOf(row, std::string("wrong number of arguments for '") + row.name + "'");
    return nullptr;
  }
  // The verbs of the command, and where they stand.
  std::vector<std::string> verbs;
  std::size_t at = 0;
  for (const Form& form : row.forms)
    for (std::size_t p = 0; p < form.words.size(); ++p)
      if (form.words[p].kind == WordKind::kVerb) verbs.emplace_back(form.words[p].name), at = p;
  if (!verbs.empty() && words.size() > at) {
    *error = UsageOf(
        row, "unknown verb " + TextQuoted(words[at]) + " for '" + row.name + "'" + DidYouMean(words[at], verbs));
  } else {
    *error = UsageOf(row, std::string("wrong arguments for '") + row.name + "'");
  }
  return nullptr;
}

bool TakesOption(const Form& form, const OptionSpec& option) {
  return std::any_of(form.options.begin(), form.options.end(),
                     [&](const OptionSpec& o) { return std::string(o.name) == option.name; });
}

int Run(const CommandRow& row, const Form& form, const Split& split) {
  Invocation in;
  in.command = &row;
  in.form = &form;
  for (std::size_t p = 0; p < split.words.size(); ++p) {
    const Word& w = form.words[p];
    if (w.kind == WordKind::kVerb) continue;
    std::int64_t value = 0;
    std::string problem;
    if (!ParseWord(w, split.words[p], &value, &problem)) return UsageOf(row, problem);
    in.texts.push_back(split.words[p]);
    in.numbers.push_back(value);
  }
  for (const auto& [option, value] : split.options) {
    if (!TakesOption(form, *option))
      return UsageOf(row, "'" + FormWords(row, form) + "' does not take " + option->name);
    const std::string name = option->name;
    in.json = in.json || name == "--json";
    in.repair = in.repair || name == "--repair";
    in.confirm = in.confirm || name == "--confirm";
    if (!option->takes_value) continue;
    std::int64_t number = 0;
    std::string problem;
    if (!ParseWord(option->value, value, &number, &problem)) return UsageOf(row, name + ": " + problem);
    in.options[name] = value;
    if (option->value.kind != WordKind::kText) in.option_values[name] = number;
  }
  return form.run(in);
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

namespace {

bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w == "--") return false;
    if (w == "-h" || w == "--help") return true;
  }
  return false;
}

// An option that no form of the command takes is refused by name.
bool EveryOptionTaken(const CommandRow& row, const Split& split, int* error) {
  for (const auto& option : split.options) {
    if (std::any_of(row.forms.begin(), row.forms.end(), [&](const Form& f) { return TakesOption(f, *option.first); }))
      continue;
    *error = UsageOf(row, std::string("'") + row.name + "' does not take " + option.first->name);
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

int Dispatch(const std::vector<std::string>& command_line) {
  std::vector<std::string> words = command_line;
  if (words.empty() || words[0] == "-h" || words[0] == "--help") {
    const CommandRow* topic = words.size() > 1 ? FindCommand(words[1]) : nullptr;
    return (topic != nullptr ? PrintCommandHelp(*topic) : PrintGeneralHelp()), kExitOk;
  }
  if (words[0] == "--version") words[0] = "version";
  const CommandRow* row = FindCommand(words[0]);
  if (row == nullptr)
    return Usage("unknown command " + TextQuoted(words[0]) + DidYouMean(words[0], CommandNames()) +
                 " (try `dravolinctl help`)");
  return RunCommand(*row, std::vector<std::string>(words.begin() + 1, words.end()));
}

}  // namespace ctl
