#include "platform/command_line_reader.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <utility>

namespace vrx::platform {

namespace {

// Every argument that is not an option of the program as typed reaches the
// parser as "--arg:N", an option of its own (N: the argument's index). The
// parser then keeps the order of all arguments in optionNames(), never takes
// a word that begins with '-' for an option or "--" for the end of the
// options, and sees no text of the user's at all.
const QString kArgument = QStringLiteral("arg:");

QString ArgumentName(std::size_t i) {
  return kArgument + QString::number(static_cast<qulonglong>(i));
}

std::size_t ArgumentIndex(const QString& text, qsizetype at) {
  return static_cast<std::size_t>(text.mid(at + kArgument.size()).toULongLong());
}

}  // namespace

CommandLineReader::CommandLineReader(std::vector<OptionDefinition> options)
    : options_(std::move(options)) {}

std::size_t CommandLineReader::Named(const std::string& arg, std::size_t& nameEnd) const {
  std::string name;
  if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
    nameEnd = arg.find('=');
    if (nameEnd == std::string::npos) nameEnd = arg.size();
    name = arg.substr(2, nameEnd - 2);
    if (name.size() < 2) return std::string::npos;  // "--h" is not -h
  } else if (arg.size() == 2 && arg[0] == '-' && arg[1] != '-') {
    nameEnd = 2;
    name = arg.substr(1);  // exactly "-h": "-hv" and "-h=1" are no option
  } else {
    return std::string::npos;
  }
  for (std::size_t k = 0; k < options_.size(); ++k)
    for (const std::string& n : options_[k].names)
      if (n == name) return k;
  return std::string::npos;
}

std::vector<CommandLineItem> CommandLineReader::Read(const std::vector<std::string>& args) const {
  QCommandLineParser parser;
  for (const OptionDefinition& definition : options_) {
    QStringList names;
    for (const std::string& n : definition.names) names << QString::fromStdString(n);
    QCommandLineOption option(names);
    if (definition.takesValue) option.setValueName(QStringLiteral("value"));
    parser.addOption(option);
  }
  QStringList marks;
  for (std::size_t i = 0; i < args.size(); ++i) marks << ArgumentName(i);
  if (!marks.isEmpty()) parser.addOption(QCommandLineOption(marks));

  QStringList typed{QStringLiteral("program")};
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::size_t nameEnd = 0;
    const std::size_t k = Named(args[i], nameEnd);
    if (k != std::string::npos && nameEnd == args[i].size())
      typed << QString::fromStdString(args[i]);  // one of our names: plain ASCII
    else if (k != std::string::npos && options_[k].takesValue)
      typed << QString::fromStdString(args[i].substr(0, nameEnd + 1)) + ArgumentName(i);
    else
      typed << QStringLiteral("--") + ArgumentName(i);
  }
  // It fails only when the last option lacks its value; that item says so.
  parser.parse(typed);

  // A value the parser took back into the bytes that were typed.
  auto original = [&](const QString& value, bool& inlineValue) {
    const qsizetype at = value.indexOf(kArgument);
    if (at < 0) return value.toStdString();  // one of our names, taken as a value
    const std::string& arg = args[ArgumentIndex(value, at)];
    if (at > 0) return arg;  // "--arg:N" or "--name=arg:N": the whole argument
    inlineValue = true;
    return arg.substr(arg.find('=') + 1);
  };

  std::vector<CommandLineItem> items;
  std::vector<qsizetype> taken(options_.size(), 0);
  for (const QString& name : parser.optionNames()) {
    CommandLineItem item;
    if (name.startsWith(kArgument)) {
      item.text = args[ArgumentIndex(name, 0)];
      std::size_t nameEnd = 0;
      const std::size_t k = Named(item.text, nameEnd);
      if (k != std::string::npos && !options_[k].takesValue)
        item.flagWithValue = options_[k].names.front();
      items.push_back(std::move(item));
      continue;
    }
    const std::string typedName = name.toStdString();
    std::size_t nameEnd = 0;
    const std::size_t k = Named((typedName.size() == 1 ? "-" : "--") + typedName, nameEnd);
    item.option = options_[k].names.front();
    item.text = (typedName.size() == 1 ? "-" : "--") + typedName;
    if (options_[k].takesValue) {
      const QStringList values = parser.values(name);
      const qsizetype n = taken[k]++;
      if (n < values.size()) {
        item.value = original(values[n], item.inlineValue);
        item.hasValue = true;
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace vrx::platform
