// The command table of dravolinctl: each command, its forms, and for each
// form its words (verbs and typed parameters with their ranges), its
// options, the function that runs it, its help and the keys of its JSON.
// Each parameter and option of a form is bound in its row to a member of
// the struct its function takes, as git's OPT_* and CLI11's add_option bind
// a value to a variable: a function reads `pid` and `key`, and a row and its
// function cannot disagree on where a value stands. The dispatcher
// (dispatch.cpp) checks a command line against the table and runs one form
// with its values already parsed; usage and help (help.cpp) are made from
// the same rows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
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

// A parameter whose value is a T: std::string for a text or a choice,
// std::int32_t, std::uint32_t, void* for a window handle, std::optional of
// one for a trailing word that may be left out.
template <typename T>
struct TypedWord : Word {};

// An option of a form: a flag, or one that takes a value (a Word that is a
// parameter).
struct OptionDef {
  const char* name;  // "--json", "--for"
  std::string help;
  bool takes_value = false;
  Word value{};
};

// A word or an option value as the dispatcher read it: the text given and,
// for a number, its value.
struct Parsed {
  std::string text;
  std::int64_t number = 0;
};

// Where a parsed value goes in the struct of a form's function.
using Store = std::function<void(void* values, const Parsed& parsed)>;

// A form's command line as the dispatcher parsed it: for each word and
// option of the form that was given, its index in the form and its value.
struct ParsedLine {
  std::vector<std::pair<std::size_t, Parsed>> words;
  std::vector<std::pair<std::size_t, Parsed>> options;
};

struct Form {
  std::vector<Word> words;
  std::vector<OptionDef> options;
  std::string help;  // what the form does
  // The keys of its JSON document, after "format", in order; "<WORD>" for
  // a key named by that parameter's value, as the form's help says.
  // Empty: it prints no JSON.
  std::vector<std::string> output;
  // Fills the form's struct from the parsed line and runs its function.
  std::function<int(const ParsedLine&)> run;
};

struct CommandRow {
  const char* name;
  std::string help;
  std::vector<Form> forms;
  const char* example;
};

const std::vector<CommandRow>& CommandTable();
const CommandRow* FindCommand(const std::string& name);

// ---- Binding, as the rows use it ----

namespace binding {

inline void Assign(std::string& to, const Parsed& p) { to = p.text; }
inline void Assign(std::int32_t& to, const Parsed& p) { to = static_cast<std::int32_t>(p.number); }
inline void Assign(std::uint32_t& to, const Parsed& p) { to = static_cast<std::uint32_t>(p.number); }
inline void Assign(void*& to, const Parsed& p) { to = reinterpret_cast<void*>(static_cast<std::uintptr_t>(p.number)); }
inline void Assign(bool& to, const Parsed&) { to = true; }
template <typename T>
void Assign(std::optional<T>& to, const Parsed& p) {
  T value{};
  Assign(value, p);
  to = value;
}

}  // namespace binding

// A word or an option of a form, and the member of Args its value goes to.
template <typename Args>
struct Bound {
  Bound(const Word& verb) : word(verb) {}  // NOLINT(google-explicit-constructor): a verb binds nothing
  Bound(const Word& w, std::function<void(Args&, const Parsed&)> s) : word(w), store(std::move(s)) {}
  Word word;
  std::function<void(Args&, const Parsed&)> store;
};
template <typename Args>
struct BoundOption {
  OptionDef option;
  std::function<void(Args&, const Parsed&)> store;
};

template <typename Args, typename T>
Bound<Args> Param(T Args::*member, const TypedWord<T>& word) {
  return {word, [member](Args& args, const Parsed& p) { binding::Assign(args.*member, p); }};
}
// A flag, or an option with a value, bound to a member.
template <typename Args, typename T>
BoundOption<Args> Option(T Args::*member, const OptionDef& option) {
  return {option, [member](Args& args, const Parsed& p) { binding::Assign(args.*member, p); }};
}

// A form of a function that takes Args: its words and options bound to
// Args's members, in the order the command line gives them.
template <typename Args>
Form FormOf(std::vector<Bound<Args>> words, std::vector<BoundOption<Args>> options, int (*run)(const Args&),
            std::string help, std::vector<std::string> output) {
  Form form;
  std::vector<std::function<void(Args&, const Parsed&)>> word_stores, option_stores;
  for (Bound<Args>& b : words) {
    form.words.push_back(b.word);
    word_stores.push_back(std::move(b.store));
  }
  for (BoundOption<Args>& o : options) {
    form.options.push_back(o.option);
    option_stores.push_back(std::move(o.store));
  }
  form.help = std::move(help);
  form.output = std::move(output);
  form.run = [run, word_stores, option_stores](const ParsedLine& line) {
    Args args{};
    for (const auto& [index, value] : line.words)
      if (word_stores[index]) word_stores[index](args, value);
    for (const auto& [index, value] : line.options) option_stores[index](args, value);
    return run(args);
  };
  return form;
}

// A whole number in decimal (leading zeros allowed, a minus sign for a
// negative one) or 0x-hexadecimal, within [min, max], as the dispatcher
// reads every number; nothing else is a number (no plus sign, exponent,
// octal or binary).
bool ParseNumberInRange(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t* out);

// Runs a command line (without the program's name) against the table.
int Dispatch(const std::vector<std::string>& words);
// The one answer to a command that is not in the table, by `help` or not.
int UnknownCommand(const std::string& name);

// The help of one command, and of them all (help.cpp).
void PrintCommandHelp(const CommandRow& row);
void PrintGeneralHelp();
std::string FormUsage(const CommandRow& row, const Form& form);
std::string FormWords(const CommandRow& row, const Form& form);  // the command and its words, without options

}  // namespace ctl
