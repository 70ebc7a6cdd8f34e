// Usage and help, made from the command table: each form's usage line, its
// options, and the keys its JSON prints.
#include <algorithm>
#include <string>
#include <vector>

#include "cli.h"
#include "command_table.h"

namespace ctl {
namespace {

std::string WordUsage(const Word& w) {
  const std::string name = w.name;
  return w.optional ? "[" + name + "]" : name;
}

std::string OptionUsage(const OptionDef& o) {
  return std::string("[") + o.name + (o.takes_value ? std::string(" ") + o.value.name : "") + "]";
}

}  // namespace

std::string FormWords(const CommandRow& row, const Form& form) {
  std::string words = row.name;
  for (const Word& w : form.words) words += " " + WordUsage(w);
  return words;
}

std::string FormUsage(const CommandRow& row, const Form& form) {
  std::string usage = "dravolinctl " + FormWords(row, form);
  for (const OptionDef& o : form.options) usage += " " + OptionUsage(o);
  return usage;
}

void PrintCommandHelp(const CommandRow& row) {
  std::string text = std::string(row.name) + ": " + row.help + "\n\nusage:\n";
  for (const Form& form : row.forms) text += "  " + FormUsage(row, form) + "\n      " + form.help + "\n";
  std::string options;
  std::vector<std::string> seen;
  for (const Form& form : row.forms) {
    for (const OptionDef& o : form.options) {
      if (std::find(seen.begin(), seen.end(), o.name) != seen.end()) continue;
      seen.emplace_back(o.name);
      options += "  " + OptionUsage(o).substr(1, OptionUsage(o).size() - 2) + "\n      " + o.help + "\n";
    }
  }
  if (!options.empty()) text += "\noptions:\n" + options;
  std::string output;
  for (const Form& form : row.forms) {
    if (form.output.empty()) continue;
    output += "  " + FormWords(row, form) + " --json:\n      format";
    for (const std::string& key : form.output) output += ", " + key;
    output += "\n";
  }
  if (!output.empty()) text += "\noutput (the keys of its JSON, in order):\n" + output;
  text += std::string("\nexample: ") + row.example + "\n";
  Out(text);
}

void PrintGeneralHelp() {
  std::string text = "usage: dravolinctl COMMAND [ARGS] [--json]\n\n";
  for (const CommandRow& row : CommandTable()) {
    std::string name = row.name;
    name.resize(std::max<std::size_t>(name.size(), 13), ' ');
    text += "  " + name + " " + row.help + "\n";
  }
  text +=
      "\n`dravolinctl help COMMAND` (or COMMAND -h) shows a command's forms, options, output and an example;\n"
      "`--` before a text lets it begin with a dash. Exit codes: 0 the library answered success (a test:\n"
      "listed), 1 it answered failure (a test: not listed), 2 the command line was wrong (nothing ran).\n"
      "Without a `hold` (or another process holding a section), what a command writes ends with it; the\n"
      "command then says so.\n";
  Out(text);
}

}  // namespace ctl
