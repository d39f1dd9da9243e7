/*
 * Tightens the parser's checks and words its errors in Russian. ApplyCommandLineRules walks the
 * command tree and attaches validators by option type, so it must run after the options and
 * subcommands are defined and before parsing. Errors thrown by the parser then go to
 * ReportParseError, which picks the option name and value out of the English message.
 */
#include "tools/cli_rules.h"

#include <iostream>
#include <regex>
#include <string>

#include "tools/commands.h"

namespace veltrum::tool {
namespace {

// A whole number in decimal (without a sign for an unsigned option, which would wrap -1 round);
// leading zeros are dropped, since the parser reads "010" as octal.
CLI::Validator DecimalInteger(bool isSigned) {
  // A validator returns an empty string to accept and the error text to refuse; this one also
  // rewrites the value in place.
  return CLI::Validator(
      [isSigned](std::string& s) -> std::string {
        static const std::regex kSigned("[+-]?[0-9]+"), kUnsigned("[+]?[0-9]+");
        if (!std::regex_match(s, isSigned ? kSigned : kUnsigned))
          return std::string(isSigned ? "нужно целое" : "нужно целое неотрицательное") + " десятичное число, задано: " + s;
        const std::size_t sign = s[0] == '+' || s[0] == '-' ? 1 : 0;
        // "-007" becomes "-7" and "+010" becomes "10"; "000" has no other digit and becomes "0".
        const std::size_t digits = s.find_first_not_of('0', sign);
        s = (s[0] == '-' ? "-" : "") + (digits == std::string::npos ? std::string("0") : s.substr(digits));
        return {};
      },
      "DECIMAL");
}

CLI::Validator DecimalReal() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        // Accepts "5.", ".5" and "1e3"; "nan", "inf" and "0x10" do not match.
        static const std::regex kDecimal("[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][+-]?[0-9]+)?");
        if (!std::regex_match(s, kDecimal)) return "нужно десятичное число, задано: " + s;
        return {};
      },
      "DECIMAL");
}

CLI::Validator NonEmptyPath() {
  return CLI::Validator([](std::string& s) -> std::string { return s.empty() ? "пустой путь" : ""; }, "PATH");
}

void ApplyToOptions(CLI::App& app) {
  for (CLI::Option* o : app.get_options()) {
    const std::string type = o->get_type_name();
    // Attached with transform, so the rewritten number is what gets converted. Text is checked for
    // positional arguments alone; a named text option may be empty.
    if (type == "INT" || type == "UINT") o->transform(DecimalInteger(type == "INT"));
    else if (type == "FLOAT" || type == "NUMBER") o->transform(DecimalReal());
    else if (type == "TEXT" && o->get_positional()) o->transform(NonEmptyPath());
  }
}

// The part of the parser's English text after a marker, or the whole text.
std::string After(const std::string& text, const std::string& marker) {
  // A missing marker yields the whole text, so an unexpected wording still reaches the user.
  const std::size_t at = text.find(marker);
  return at == std::string::npos ? text : text.substr(at + marker.size());
}

std::string Before(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  return at == std::string::npos ? text : text.substr(0, at);
}

template <class E>
bool Is(const CLI::ParseError& e) {
  return dynamic_cast<const E*>(&e) != nullptr;
}

std::string RussianText(const CLI::ParseError& e) {
  const std::string what = e.what();
  if (Is<CLI::RequiredError>(e)) {
    if (what.rfind("A subcommand", 0) == 0) return "Не задана команда";
    return "Не задан обязательный параметр " + Before(what, " is required");
  }
  if (Is<CLI::ExtrasError>(e)) return "Лишние аргументы: " + After(what, "expected: ");
  if (Is<CLI::ValidationError>(e)) return "Неверное значение параметра " + Before(what, ": ") + ": " + After(what, ": ");
  if (Is<CLI::ConversionError>(e)) {
    if (what.rfind("Could not convert: ", 0) == 0) return "Неверное значение параметра " + After(what, "convert: ");
    // "The value abc is not an allowed value for N" is cut into "N: abc".
    if (what.rfind("The value ", 0) == 0)
      return "Неверное значение параметра " + After(what, " for ") + ": " + Before(After(what, "The value "), " is not");
    return "Неверное значение параметра: " + what;
  }
  if (Is<CLI::ArgumentMismatch>(e)) {
    // The option name follows "arguments to " in one wording and starts the message in the other.
    const std::string option = what.find("arguments to ") != std::string::npos
                                   ? Before(After(what, "arguments to "), ",")
                                   : Before(what, ":");
    return "Неверное число значений параметра " + option;
  }
  return "Ошибка в командной строке: " + what;
}

}  // namespace

void ApplyCommandLineRules(CLI::App& app) {
  ApplyToOptions(app);
  // The filter matters: without one, the parser lists the subcommands already parsed, and before
  // parsing there are none.
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) ApplyCommandLineRules(*sub);
}

int ReportParseError(const CLI::App& app, const CLI::ParseError& e, const char* program) {
  // The parser reports --help as an error with a success code; exit prints the help and returns 0.
  if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help
  std::cerr << RussianText(e) << "\nСправка: " << program << " --help\n";
  return kExitRefused;
}

}  // namespace veltrum::tool
