// The command table of dravolinctl: each command, its forms, and for each
// form its words (verbs and typed parameters with their ranges), its
// options, the function that runs it, its help and the keys of its JSON.
// The dispatcher (dispatch.cpp) checks a command line against the table
// and runs one form with its values already parsed; usage and help
// (help.cpp) are made from the same rows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ctl {

// A word of a form: a fixed verb, or a parameter of a kind.
enum class WordKind { kVerb, kText, kChoice, kInt32, kUint32, kHandle };

struct Word {
  WordKind kind = WordKind::kText;
  const char* name = "";             // the verb, or the parameter as usage shows it (PID)
  const char* what = "";             // the parameter in a message ("process id")
  std::int64_t min = 0, max = 0;     // a number's range
  std::vector<std::string> choices;  // the values of a kChoice
  bool optional = false;             // the trailing words of a form only
};

// An option of a form: a flag, or one that takes a value (a Word that is a
// parameter).
struct OptionSpec {
  const char* name;  // "--json", "--for"
  std::string help;
  bool takes_value = false;
  Word value{};
};

struct Invocation;
using Handler = int (*)(const Invocation&);

struct Form {
  std::vector<Word> words;
  std::vector<OptionSpec> options;
  Handler run;
  std::string help;  // what the form does
  // The keys of its JSON document, after "format", in order; "<WORD>" for
  // a key that is the text of that parameter. Empty: it prints no JSON.
  std::vector<std::string> output;
};

struct CommandRow {
  const char* name;
  std::string help;
  std::vector<Form> forms;
  const char* example;
};

const std::vector<CommandRow>& CommandTable();
const CommandRow* FindCommand(const std::string& name);

// One form's command line as the dispatcher parsed it.
struct Invocation {
  const CommandRow* command = nullptr;
  const Form* form = nullptr;
  std::vector<std::string> texts;     // each parameter as given, in the form's order (verbs left out)
  std::vector<std::int64_t> numbers;  // the same parameter's value, for a number
  bool json = false, repair = false, confirm = false;
  std::map<std::string, std::string> options;         // the value options given, as given
  std::map<std::string, std::int64_t> option_values;  // their values, for numbers

  bool Given(std::size_t i) const { return i < texts.size(); }
  const std::string& Text(std::size_t i) const { return texts[i]; }
  std::int32_t Int32(std::size_t i) const { return static_cast<std::int32_t>(numbers[i]); }
  std::uint32_t Uint32(std::size_t i) const { return static_cast<std::uint32_t>(numbers[i]); }
  std::uintptr_t Handle(std::size_t i) const { return static_cast<std::uintptr_t>(numbers[i]); }
  bool HasOption(const char* name) const { return options.count(name) != 0; }
  std::int64_t Option(const char* name, std::int64_t fallback) const {
    const auto it = option_values.find(name);
    return it == option_values.end() ? fallback : it->second;
  }
  std::string TextOption(const char* name) const {
    const auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  }
};

// A whole number in decimal or 0x-hexadecimal within [min, max], as the
// dispatcher reads every number, for the values whose kind depends on
// another word.
bool ParseNumberInRange(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t* out);

// Runs a command line (without the program's name) against the table.
int Dispatch(const std::vector<std::string>& words);

// The help of one command, and of them all (help.cpp).
void PrintCommandHelp(const CommandRow& row);
void PrintGeneralHelp();
std::string FormUsage(const CommandRow& row, const Form& form);
std::string FormWords(const CommandRow& row, const Form& form);  // the command and its words, without options

}  // namespace ctl
