/*
 * Parses the command line of every command with CLI11. Each CommandShape lists the operand names,
 * how many of them are required, a bitmask of the option groups it accepts, whether "-" values
 * come from standard input, and the function to run. ParseCommandLine builds a new CLI::App for
 * each call and adds only the options whose bits are set. After parsing it checks the operand
 * count and splits the --field and --add-field texts. It also finishes the generate rule and
 * records each "-" value to be read later, in argument order. CommandTable derives each command's
 * option names from the same bits through OptionNames.
 */
#include "cli/CommandParser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>

#include "cli/CardValues.h"
#include "cli/CliError.h"
#include "cli/Text.h"
#include "model/Field.h"

namespace cli {

// Printed for help and after usage errors, and it must be kept in step with the shapes and option
// bits below.
const char* const kUsage =
    "usage: zafora-cli COMMAND [options]\n"
    "  list [--json]                 folders and their cards\n"
    "  show FOLDER CARD [N] [--json] [--show-secrets]\n"
    "                                a card's fields and note (N picks one of cards of one name)\n"
    "  search TEXT [--json]          cards whose names, values or notes hold TEXT\n"
    "  export --format json|csv [-o FILE|-] [--no-formula-guard] [--with-history]\n"
    "  import --format json|keepassxc-csv|bitwarden-json FILE [--folder NAME]\n"
    "  check                         read everything and verify the safe; changes nothing\n"
    "  backup DIR                    copy the safe's files into DIR\n"
    "  add FOLDER TEMPLATE [--field NAME=VALUE]... [--note TEXT | --note-file FILE]\n"
    "  edit FOLDER CARD [N] [--field NAME[#K]=VALUE]... [--add-field KIND:NAME=VALUE]...\n"
    "       [--remove-field NAME[#K]]... [--note TEXT | --note-file FILE]\n"
    "  rm FOLDER CARD [N]            delete a card\n"
    "  mv FOLDER CARD [N] TO_FOLDER  move a card into another folder\n"
    "  mkdir NAME                    make a folder\n"
    "  rmdir NAME [--force]          delete a folder (with its cards: --force)\n"
    "  passwd                        change the master password (the new one twice)\n"
    "  create [--language en|de|fr|es|ru]\n"
    "                                a new, empty safe (the password twice)\n"
    "  generate [--length N] [--classes luds] [--no-lookalikes] [--symbols SET]\n"
    "  generate --words N [--lang en|de] [--separator C] [--capitals]\n"
    "  generate --pin N              a new value: characters, a passphrase or a PIN\n"
    "  clip FOLDER CARD FIELD[#K] [N] [--seconds S]\n"
    "                                a field's value onto the desktop clipboard for S seconds\n"
    "  estimate                      the strength of a password (read like the password)\n"
    "  merge OTHER_DEVICE_DIR [--dry-run]\n"
    "                                bring the safe of another device folder (a copy of this\n"
    "                                one) into this one; the other is only read\n"
    "  sync DIR                      merge every other device's bundle in DIR (a folder a\n"
    "                                sync tool keeps in step), then write this device's\n"
    "  code FOLDER CARD [N] [--field NAME[#K]] [--json]\n"
    "                                the current one-time code of the card's seed\n"
    "  health [--days N] [--hibp FILE] [--json]\n"
    "                                what needs attention: expiry dates, poor, reused\n"
    "                                passwords, trivial PINs, both factors in one card,\n"
    "                                secrets in a list of breached password hashes\n"
    "  history FOLDER CARD [N]       a card's earlier versions, newest (1) first\n"
    "  restore FOLDER CARD [N] --version K\n"
    "                                the card as it was before version K, as its newest\n"
    "  deleted                       what was deleted in the last 30 days, each with its id\n"
    "  undelete ID                   put a deleted card or folder back (ID: 8 or more hex digits)\n"
    "An operand or VALUE given as - is read from standard input: line 1 is the password,\n"
    "then one line for each -, in the order of the arguments. merge and sync read the other\n"
    "safe's (device's) password from line 2 only when line 1 does not open it.\n"
    "The device folder is ZAFORA_DEVICE_DIR or the default. Exit codes: 0 done, 1 wrong\n"
    "password, 2 damaged or unreadable safe (or word list), 3 safe in use, 10 health\n"
    "found something, 64 bad usage, 65 malformed input, 74 the output cannot be written.\n";

namespace {

// Each bit stands for a group of options. kFields and kFieldName both add "--field", and no shape
// sets both: add and edit take NAME=VALUE pairs, while code takes a single NAME.
enum Takes : unsigned {
    kFormat = 1u << 0,
    kOutput = 1u << 1,
    kFolder = 1u << 2,
    kJson = 1u << 3,
    kShowSecrets = 1u << 4,
    kFields = 1u << 5,      // --field
    kEditFields = 1u << 6,  // --add-field, --remove-field
    kNote = 1u << 7,        // --note, --note-file
    kForce = 1u << 8,
    kLanguage = 1u << 9,
    kNoFormulaGuard = 1u << 10,
    kCharacters = 1u << 11,  // generate: --length, --classes, --no-lookalikes, --symbols
    kPassphrase = 1u << 12,  // generate: --words, --lang, --separator, --capitals
    kPin = 1u << 13,         // generate: --pin
    kSeconds = 1u << 14,
    kDryRun = 1u << 15,     // merge
    kFieldName = 1u << 16,  // code: --field NAME
    kDays = 1u << 17,       // health: --days, --hibp
    kVersion = 1u << 18,    // restore: --version
    kWithHistory = 1u << 19,
};

struct CommandShape {
    const char* name;
    // The operands' names in order (the prompts when read from a terminal);
    // the first minOperands are required.
    std::vector<const char*> operands;
    size_t minOperands;
    unsigned takes;
    // Whether a "-" stands for a line of standard input (commands that read
    // the password first).
    bool readsInput;
    CommandFunction run;
};

// Built once on first use. Commands are found by a linear search over the name.
const std::vector<CommandShape>& Shapes() {
    static const std::vector<CommandShape> shapes = {
        {"list", {}, 0, kJson, true, ListCommand},
        {"show", {"Folder", "Card", "N"}, 2, kJson | kShowSecrets, true, ShowCommand},
        {"search", {"Search text"}, 1, kJson, true, SearchCommand},
        {"export", {}, 0, kFormat | kOutput | kNoFormulaGuard | kWithHistory, false, ExportCommand},
        {"import", {"FILE"}, 1, kFormat | kFolder, false, ImportCommand},
        {"check", {}, 0, 0, false, CheckCommand},
        {"backup", {"DIR"}, 1, 0, false, BackupCommand},
        {"add", {"Folder", "Template"}, 2, kFields | kNote, true, AddCommand},
        {"edit", {"Folder", "Card", "N"}, 2, kFields | kEditFields | kNote, true, EditCommand},
        {"rm", {"Folder", "Card", "N"}, 2, 0, true, RemoveCommand},
        {"mv", {"Folder", "Card", "N", "Target folder"}, 3, 0, true, MoveCommand},
        {"mkdir", {"Folder"}, 1, 0, true, MakeFolderCommand},
        {"rmdir", {"Folder"}, 1, kForce, true, RemoveFolderCommand},
        {"passwd", {}, 0, 0, true, PasswdCommand},
        {"create", {}, 0, kLanguage, false, CreateCommand},
        {"generate", {}, 0, kCharacters | kPassphrase | kPin, false, GenerateCommand},
        {"clip", {"Folder", "Card", "Field", "N"}, 3, kSeconds, true, ClipCommand},
        {"estimate", {}, 0, 0, false, EstimateCommand},
        {"merge", {"OTHER_DEVICE_DIR"}, 1, kDryRun, false, MergeCommand},
        {"sync", {"DIR"}, 1, 0, false, SyncCommand},
        {"code", {"Folder", "Card", "N"}, 2, kJson | kFieldName, true, CodeCommand},
        {"health", {}, 0, kJson | kDays, true, HealthCommand},
        {"history", {"Folder", "Card", "N"}, 2, 0, true, HistoryCommand},
        {"restore", {"Folder", "Card", "N"}, 2, kVersion, true, RestoreCommand},
        {"deleted", {}, 0, 0, true, DeletedCommand},
        {"undelete", {"ID"}, 1, 0, true, UndeleteCommand},
    };
    return shapes;
}

// Options of one value each, given at most once; lists of values, one per
// occurrence.
CLI::Option* Single(CLI::App& app, const std::string& name, std::string& target) {
    // allow_extra_args(false) limits each occurrence to the one argument that follows the option.
    return app.add_option(name, target)->allow_extra_args(false);
}
CLI::Option* Each(CLI::App& app, const std::string& name, std::vector<std::string>& target) {
    // TakeAll keeps every occurrence, in command-line order, which the "-" bookkeeping later
    // relies on to index into the vector.
    return app.add_option(name, target)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// NAME=VALUE at the first "=".
std::pair<std::string, std::string> NameValue(const std::string& text, const char* option,
                                              const char* shape) {
    // Splitting at the first '=' lets the value itself contain '=': "url=a=b" gives name "url" and
    // value "a=b".
    const size_t eq = text.find('=');
    // The argument is not repeated: it may hold a secret typed in the wrong shape.
    if (eq == std::string::npos)
        throw CliError(kExitUsage, std::string(option) + " takes " + shape + " (no \"=\" given)");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

// Maps the KIND word of --add-field to a field type, and any other word, including a different
// case, is a usage error.
uint16_t KindByName(const std::string& kind) {
    if (kind == "text")
        return kFieldText;
    if (kind == "number")
        return kFieldNumber;
    if (kind == "phone")
        return kFieldPhone;
    if (kind == "date")
        return kFieldDate;
    if (kind == "secret")
        return kFieldSecret;
    if (kind == "otp")
        return kFieldOtpSeed;
    throw CliError(
        kExitUsage,
        "--add-field: KIND is text, number, phone, date, secret or otp, not \"" + kind + "\"");
}

// The options of each bit, as the parser below adds them.
const std::vector<std::pair<unsigned, std::vector<std::string>>>& OptionNames() {
    // The order of this list fixes the order of the option names that CommandTable reports for
    // each command.
    static const std::vector<std::pair<unsigned, std::vector<std::string>>> names = {
        {kFormat, {"--format"}},
        {kOutput, {"-o", "--output"}},
        {kNoFormulaGuard, {"--no-formula-guard"}},
        {kFolder, {"--folder"}},
        {kJson, {"--json"}},
        {kShowSecrets, {"--show-secrets"}},
        {kFields, {"--field"}},
        {kEditFields, {"--add-field", "--remove-field"}},
        {kNote, {"--note", "--note-file"}},
        {kForce, {"--force"}},
        {kLanguage, {"--language"}},
        {kCharacters, {"--length", "--classes", "--no-lookalikes", "--symbols"}},
        {kPassphrase, {"--words", "--lang", "--separator", "--capitals"}},
        {kPin, {"--pin"}},
        {kSeconds, {"--seconds"}},
        {kDryRun, {"--dry-run"}},
        {kFieldName, {"--field"}},
        {kDays, {"--days", "--hibp"}},
        {kVersion, {"--version"}},
        {kWithHistory, {"--with-history"}},
    };
    return names;
}

// --classes: a letter for each class, l lower, u upper, d digits, s symbols.
void TakeClasses(const std::string& letters, generator::Rule& rule) {
    // Listing classes replaces the defaults, since all four are cleared first: "lud" leaves
    // symbols off. An unknown letter or a repeated one such as "ll" is an error.
    rule.lower = rule.upper = rule.digits = rule.symbols = false;
    for (const char c : letters) {
        bool* chosen = c == 'l'   ? &rule.lower
                       : c == 'u' ? &rule.upper
                       : c == 'd' ? &rule.digits
                       : c == 's' ? &rule.symbols
                                  : nullptr;
        if (!chosen || *chosen)
            throw CliError(kExitUsage,
                           "--classes takes each of the letters l, u, d and s at most "
                           "once (lower, upper, digits, symbols), not \"" +
                               letters + "\"");
        *chosen = true;
    }
}

// The options of generate, by mode: the options of one mode exclude those of
// the others.
struct GenerateParse {
    // The text options are stored raw and decoded only after the parse, and the option pointers
    // let FinishGenerate check whether each one was given.
    std::string classes, symbols, separator;
    std::vector<CLI::Option*> characters;
    CLI::Option *classesGiven = nullptr, *symbolsGiven = nullptr, *separatorGiven = nullptr;
};

void AddGenerateOptions(CLI::App& app, CommandLine& line, GenerateParse& parse) {
    generator::Rule& rule = line.rule;
    // The assignments inside the list store the --classes and --symbols options for later count
    // checks.
    parse.characters = {
        app.add_option("--length", rule.length)->allow_extra_args(false),
        parse.classesGiven = Single(app, "--classes", parse.classes),
        app.add_flag("--no-lookalikes", rule.noLookAlikes),
        parse.symbolsGiven = Single(app, "--symbols", parse.symbols),
    };
    CLI::Option* words = app.add_option("--words", rule.words)->allow_extra_args(false);
    CLI::Option* pin = app.add_option("--pin", rule.pinLength)->allow_extra_args(false);
    // The three modes exclude one another: every character option excludes --words and --pin, and
    // --words excludes --pin. --lang, --separator and --capitals require --words.
    words->excludes(pin);
    for (CLI::Option* option : parse.characters)
        option->excludes(words)->excludes(pin);
    Single(app, "--lang", line.wordLanguage)->needs(words);
    parse.separatorGiven = Single(app, "--separator", parse.separator)->needs(words);
    app.add_flag("--capitals", rule.capitals)->needs(words);
}

// The rule's mode and the options that are text, once the parse is done.
void FinishGenerate(CommandLine& line, const GenerateParse& parse, const CLI::App& app) {
    // Without --words or --pin the mode is left at whatever value the rule already had.
    generator::Rule& rule = line.rule;
    if (app.count("--words"))
        rule.mode = generator::Mode::kPassphrase;
    else if (app.count("--pin"))
        rule.mode = generator::Mode::kPin;
    // Only en and de are accepted.
    if (line.wordLanguage != "en" && line.wordLanguage != "de")
        throw CliError(kExitUsage, "--lang is en or de, not \"" + line.wordLanguage + "\"");
    if (parse.classesGiven->count())
        TakeClasses(parse.classes, rule);
    // A symbol set on its own turns the symbol class on. Combined with --classes, the letters must
    // include s, or the set would go unused.
    if (parse.symbolsGiven->count()) {
        if (!DecodeUtf8(parse.symbols, rule.symbolSet))
            throw CliError(kExitUsage, "--symbols is not UTF-8 text");
        // A set of its own asks for symbols, unless --classes says otherwise.
        if (!parse.classesGiven->count())
            rule.symbols = true;
        else if (!rule.symbols)
            throw CliError(kExitUsage, "--symbols needs the class s in --classes");
    }
    // The separator is decoded only if it was given, so otherwise the rule's own value stays.
    if (parse.separatorGiven->count() && !DecodeUtf8(parse.separator, rule.separator))
        throw CliError(kExitUsage, "--separator is not UTF-8 text");
}

}  // namespace

// Lists each command with every option name its bits allow, in OptionNames order. A name shared by
// two bits would appear once for each bit the command has.
std::vector<CommandOptions> CommandTable() {
    std::vector<CommandOptions> table;
    for (const CommandShape& shape : Shapes()) {
        CommandOptions command{shape.name, {}};
        for (const auto& [bit, names] : OptionNames())
            if (shape.takes & bit)
                command.options.insert(command.options.end(), names.begin(), names.end());
        table.push_back(std::move(command));
    }
    return table;
}

// Returns the command's function, or null when help was asked for. line is filled in along the
// way.
CommandFunction ParseCommandLine(const std::vector<std::string>& args, CommandLine& line) {
    line.command = args.front();
    const CommandShape* shape = nullptr;
    for (const CommandShape& s : Shapes())
        if (line.command == s.name)
            shape = &s;
    if (!shape)
        throw CliError(kExitUsage, "unknown command \"" + line.command + "\"");

    CLI::App app("", "zafora-cli " + line.command);
    // A single positional option collects every non-option argument, up to 1<<20 of them. The
    // operand limits are checked after parsing so that the error message can name the command.
    CLI::Option* operands =
        app.add_option("operands", line.operands)->allow_extra_args(true)->expected(0, 1 << 20);
    // --format is required for every command that accepts it.
    if (shape->takes & kFormat)
        Single(app, "--format", line.format)->required();
    if (shape->takes & kOutput)
        Single(app, "-o,--output", line.output);
    if (shape->takes & kNoFormulaGuard)
        app.add_flag("--no-formula-guard", line.noFormulaGuard);
    if (shape->takes & kFolder)
        Single(app, "--folder", line.folder);
    if (shape->takes & kJson)
        app.add_flag("--json", line.json);
    if (shape->takes & kShowSecrets)
        app.add_flag("--show-secrets", line.showSecrets);
    // The raw --field and --add-field texts are gathered here and split into their parts after the
    // parse.
    std::vector<std::string> fields, addFields;
    CLI::Option* field = nullptr;
    CLI::Option* addField = nullptr;
    CLI::Option* note = nullptr;
    if (shape->takes & kFields)
        field = Each(app, "--field", fields);
    if (shape->takes & kEditFields) {
        addField = Each(app, "--add-field", addFields);
        Each(app, "--remove-field", line.removeFields);
    }
    if (shape->takes & kNote) {
        note = Single(app, "--note", line.note);
        // --note and --note-file exclude each other.
        note->excludes(Single(app, "--note-file", line.noteFile));
    }
    if (shape->takes & kForce)
        app.add_flag("--force", line.force);
    if (shape->takes & kDryRun)
        app.add_flag("--dry-run", line.dryRun);
    if (shape->takes & kWithHistory)
        app.add_flag("--with-history", line.withHistory);
    if (shape->takes & kLanguage)
        Single(app, "--language", line.language);
    if (shape->takes & kSeconds)
        app.add_option("--seconds", line.seconds)->allow_extra_args(false);
    if (shape->takes & kFieldName)
        Single(app, "--field", line.fieldName);
    if (shape->takes & kDays)
        app.add_option("--days", line.days)->allow_extra_args(false);
    if (shape->takes & kDays)
        Single(app, "--hibp", line.hibp);
    // restore always needs --version.
    if (shape->takes & kVersion)
        app.add_option("--version", line.version)->allow_extra_args(false)->required();
    GenerateParse generate;
    if (shape->takes & kCharacters)
        AddGenerateOptions(app, line, generate);

    // The vector overload of CLI::App::parse takes its arguments from the back of the vector, so
    // reversing the arguments keeps command-line order.
    std::vector<std::string> reversed(args.begin() + 1, args.end());
    std::reverse(reversed.begin(), reversed.end());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Null tells the caller that help was requested, not a command.
        return nullptr;
    } catch (const CLI::ParseError& e) {
        // CLI11's own message gets the command name in front and becomes a usage error.
        throw CliError(kExitUsage, "\"" + line.command + "\": " + e.what());
    }
    if (line.operands.size() < shape->minOperands || line.operands.size() > shape->operands.size())
        throw CliError(kExitUsage, "wrong number of operands for \"" + line.command + "\"");

    // Counting occurrences tells --note "" apart from no --note at all. note stays null for
    // commands without kNote.
    line.hasNote = note && note->count() > 0;
    if (shape->takes & kCharacters)
        FinishGenerate(line, generate, app);
    // The name is split at the first '=' first, and then its #K suffix is taken off: "Email#2=a@b"
    // gives name "Email", occurrence 2 and value "a@b".
    for (const std::string& text : fields) {
        const auto [name, value] = NameValue(text, "--field", "NAME=VALUE");
        const auto [bare, occurrence] = SplitOccurrence(name);
        line.fields.push_back({bare, occurrence, value});
    }
    // The first ':' separates kind from name, so "text:a:b=c" gives kind text, name "a:b" and
    // value "c". An unknown kind stops the parse.
    for (const std::string& text : addFields) {
        const auto [kindAndName, value] = NameValue(text, "--add-field", "KIND:NAME=VALUE");
        const size_t colon = kindAndName.find(':');
        if (colon == std::string::npos)
            throw CliError(kExitUsage, "--add-field takes KIND:NAME=VALUE (no \":\" given)");
        line.addFields.push_back(
            {KindByName(kindAndName.substr(0, colon)), kindAndName.substr(colon + 1), value});
    }

    // parse_order lists each option once per occurrence, in order. seen counts the earlier
    // occurrences of the same option, which gives the index of the value this occurrence put into
    // its vector. The stored pointers point into line's vectors, so those vectors must not grow
    // after this.
    if (shape->readsInput) {
        // Each value given as "-", in the order of the arguments.
        std::map<const CLI::Option*, size_t> seen;
        for (const CLI::Option* option : app.parse_order()) {
            const size_t index = seen[option]++;
            if (option == operands && line.operands[index] == "-")
                line.fromInput.push_back({&line.operands[index], shape->operands[index]});
            else if (option == field && line.fields[index].value == "-")
                line.fromInput.push_back(
                    {&line.fields[index].value, "Value of " + line.fields[index].name});
            else if (option == addField && line.addFields[index].value == "-")
                line.fromInput.push_back(
                    {&line.addFields[index].value, "Value of " + line.addFields[index].name});
            else if (option == note && line.note == "-")
                line.fromInput.push_back({&line.note, "Note"});
        }
    }
    // The function is returned rather than called, so the caller decides when it runs.
    return shape->run;
}

}  // namespace cli
