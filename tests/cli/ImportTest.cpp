// Imports from other managers' documented export formats: every value lands
// in a field of the template for its item type or in a field added after
// them, the note keeps only the item's notes, long values
// and notes continue in further fields, folders merge by name, and a file
// that is refused leaves the safe byte for byte as it was.
#include "CliFixture.h"
#include "FailingEngine.h"
#include "cli/Json.h"
#include "cli/Text.h"
#include "model/Field.h"

using namespace clitest;

namespace {

using Fields = std::vector<std::tuple<uint16_t, std::u16string, std::u16string>>;

// Decodes UTF-8 to UTF-16 for comparisons. Bad input is recorded as a test failure, and whatever
// was decoded is still returned.
std::u16string U(const std::string& utf8) {
    std::u16string out;
    EXPECT_TRUE(cli::DecodeUtf8(utf8, out));
    return out;
}

// Returns the first folder whose name matches exactly, case included, or nullptr.
const FolderContent* FindFolder(const std::vector<FolderContent>& folders,
                                const std::u16string& name) {
    for (const FolderContent& f : folders)
        if (f.name == name)
            return &f;
    return nullptr;
}

// A card of the folder whose first field holds `title`.
const CardContent* FindCard(const FolderContent* folder, const std::u16string& title) {
    // A null folder gives nullptr, so calls can be chained on a missing folder and caught by
    // ASSERT_TRUE.
    if (folder)
        for (const CardContent& c : folder->cards)
            if (!c.fields.empty() && std::get<2>(c.fields[0]) == title)
                return &c;
    return nullptr;
}

// Each card of `export --format json` as one text: its values in order
// (continuations join up again) and then its note.
std::vector<std::u16string> ExportedCards(const Device& device) {
    // Goes through the CLI's own JSON export, so the test also covers that imported values survive
    // an export.
    const CliRun run = device.Run({"export", "--format", "json"});
    EXPECT_EQ(run.code, 0) << run.err;
    const cli::JsonValue root = cli::ParseJson(run.out, "export");
    std::vector<std::u16string> cards;
    // Find's results are dereferenced unchecked, so the export must contain folders, cards,
    // fields, value and note.
    for (const cli::JsonValue& folder : root.Find("folders")->items)
        for (const cli::JsonValue& card : folder.Find("cards")->items) {
            std::u16string text;
            // Values are joined with no separator, so a value split across continuation fields
            // reads whole again. A search can also match across a field boundary.
            for (const cli::JsonValue& field : card.Find("fields")->items)
                text += field.Find("value")->text;
            // "|" separates the joined values from the note.
            cards.push_back(text + u"|" + card.Find("note")->text);
        }
    return cards;
}

// Substring match over every card text from ExportedCards.
bool Exported(const std::vector<std::u16string>& cards, const std::u16string& value) {
    for (const std::u16string& card : cards)
        if (card.find(value) != std::u16string::npos)
            return true;
    return false;
}

// 200 'p', one three-byte UTF-8 character, then 100 'q': 303 bytes and 301 UTF-16 units. This is
// long enough that the import stores it in two Password fields.
const std::string kLongPassword = std::string(200, 'p') + "\xE2\x82\xAC" + std::string(100, 'q');

std::string LongNote() {
    std::string note;
    for (int i = 0; note.size() < 2000; ++i)
        note += "Zeile " + std::to_string(i) + " \xC3\xA4\xC3\xB6\xC3\xBC \"q\"\n";
    return note;
}

// The text of a quoted CSV field: quotes doubled.
std::string CsvQuoted(const std::string& text) {
    std::string out;
    // Only the quotes are doubled. The caller adds the surrounding quotes.
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out;
}

std::string KeePassXcCsv() {
    // Three rows. The first has a quote and a comma in its password, an empty URL and a quoted
    // note spanning three lines. The second ends in CRLF while the others end in LF, and has a
    // URL, a TOTP link and icon 12. The third sits in a nested group and holds the long password
    // and long note, with empty timestamps.
    return "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\",\"Icon\","
           "\"Last Modified\",\"Created\"\n"
           "\"Root\",\"Router\",\"admin\",\"p\"\"w,1\",\"\",\"Line one\nLine two \"\"quoted\"\"\n"
           "\xC3\x9Cn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97\",\"\",\"0\","
           "\"2024-05-01T10:00:00Z\",\"2023-01-02T03:04:05Z\"\n"
           "\"Root/Email\",\"Mail\",\"alice@example.com\",\"m41l\",\"https://"
           "mail.example.com\",\"\","
           "\"otpauth://totp/"
           "x?secret=ABC\",\"12\",\"2024-05-02T10:00:00Z\",\"2023-01-03T03:04:05Z\"\r\n"
           "\"Root/Email/Work\",\"Long\",\"bob\",\"" +
           kLongPassword + "\",\"https://w.example\",\"" + CsvQuoted(LongNote()) +
           "\",\"\",\"0\",\"\",\"\"\n";
}

std::string BitwardenJson() {
    // Six items: a login with two URIs, a TOTP secret, a custom field and the favorite flag; a
    // secure note with no folder; two cards; and two identities, one with a passport number. The
    // second card has a padded name, month 13 and a two-digit year.
    return R"({
  "encrypted": false,
  "folders": [
    {"id": "f-1", "name": "Shopping"},
    {"id": "f-2", "name": "Email"}
  ],
  "items": [
    {
      "id": "i-1", "organizationId": null, "folderId": "f-1", "type": 1, "reprompt": 0,
      "name": "Shop", "notes": "Said \"hi\"\nЗдравствуйте", "favorite": true,
      "fields": [{"name": "PIN hint", "value": "birthday", "type": 0, "linkedId": null}],
      "login": {"uris": [{"match": null, "uri": "https://shop.example"},
                         {"match": null, "uri": "https://m.shop.example"}],
                "username": "carol", "password": "sh0p!", "totp": "JBFHX9CSUMMI2IFV"},
      "collectionIds": null
    },
    {
      "id": "i-2", "organizationId": null, "folderId": null, "type": 2, "reprompt": 0,
      "name": "Wifi", "notes": "SSID home\npassword ☕ coffee", "favorite": false,
      "secureNote": {"type": 0}, "collectionIds": null
    },
    {
      "id": "i-3", "organizationId": null, "folderId": "f-2", "type": 3, "reprompt": 0,
      "name": "My Visa", "notes": null, "favorite": false,
      "card": {"cardholderName": "Carol Jones", "brand": "Visa", "number": "4111111111111111",
               "expMonth": "3", "expYear": "2027", "code": "123"},
      "collectionIds": null
    },
    {
      "id": "i-4", "organizationId": null, "folderId": "f-2", "type": 4, "reprompt": 0,
      "name": "Me", "notes": "", "favorite": false,
      "identity": {"title": "Dr", "firstName": "Carol", "middleName": "Ann", "lastName": "Jones",
                   "address1": "1 Main St", "address2": "Flat 2", "address3": null,
                   "city": "Springfield", "state": "IL", "postalCode": "SW1A 1AA", "country": "UK",
                   "company": "Acme", "email": "carol@example.com", "phone": "+44 20 7946 0000",
                   "ssn": "078-05-1120", "username": "cjones", "passportNumber": null,
                   "licenseNumber": "L456"},
      "collectionIds": null
    },
    {
      "id": "i-5", "organizationId": null, "folderId": "f-2", "type": 4, "reprompt": 0,
      "name": "Travel", "notes": "renew in May", "favorite": false,
      "identity": {"firstName": "Carol", "lastName": "Jones", "passportNumber": "123456789",
                   "address1": "1 Main St", "country": "UK", "phone": "+44 20 7946 0000"},
      "collectionIds": null
    },
    {
      "id": "i-6", "organizationId": null, "folderId": "f-2", "type": 3, "reprompt": 0,
      "name": "Joint", "notes": null, "favorite": false,
      "card": {"cardholderName": " Mary Ann  Smith ", "brand": "Mastercard", "number": "5555",
               "expMonth": "13", "expYear": "27", "code": "0737"},
      "collectionIds": null
    }
  ]
})";
}

}  // namespace

TEST(KeePassXcImport, EveryValueLandsInAFieldOfItsOwn) {
    Device device;
    // The existing folder is named "email" in lower case, so the import's "Email" group must merge
    // into it rather than add a folder.
    device.MakeSafe(u"pw", {{u"email", 0, {{4, {{kFieldText, u"Site", u"Old"}}, u""}}}});
    const std::string file = device.WriteFile("keepassxc.csv", KeePassXcCsv());
    const CliRun run = device.Run({"import", "--format", "keepassxc-csv", file});
    ASSERT_EQ(run.code, 0) << run.err;
    // The count covers only the three imported cards; the old card in "email" is not part of it.
    EXPECT_EQ(run.out, "Imported 3 cards into 3 folders.\n");

    const auto folders = device.Read(u"pw");
    ASSERT_EQ(folders.size(), 3u);  // "Root/Email" merged into the existing "email"
    // The two cards are the old one and "Mail".
    EXPECT_EQ(FindFolder(folders, u"email")->cards.size(), 2u);
    // No URL: the Password template (System, Login, Password, Access, Other).
    const CardContent* router = FindCard(FindFolder(folders, u"Root"), u"Router");
    ASSERT_TRUE(router);
    EXPECT_EQ(router->icon, 19);
    // The template fields come first, empty where the CSV has no value. After them come the added
    // Created and Last Modified fields. Router's empty TOTP and its icon of "0" add no field.
    EXPECT_EQ(router->fields, (Fields{{0, u"System", u"Router"},
                                      {0, u"Login", u"admin"},
                                      {4, u"Password", u"p\"w,1"},
                                      {0, u"Access", u""},
                                      {0, u"Other", u""},
                                      {0, u"Created", u"2023-01-02T03:04:05Z"},
                                      {0, u"Last Modified", u"2024-05-01T10:00:00Z"}}));
    // The note keeps its line breaks and non-ASCII text, and CSV's doubled quotes become single
    // ones.
    EXPECT_EQ(router->note,
              U("Line one\nLine two \"quoted\"\n\xC3\x9Cn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9 "
                "\xE6\xBC\xA2\xE5\xAD\x97"));
    // A URL: the Web site template (Site, Login, Password, URL, Other).
    const CardContent* mail = FindCard(FindFolder(folders, u"email"), u"Mail");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->icon, 25);
    EXPECT_EQ(mail->fields, (Fields{{0, u"Site", u"Mail"},
                                    {0, u"Login", u"alice@example.com"},
                                    {4, u"Password", u"m41l"},
                                    {0, u"URL", u"https://mail.example.com"},
                                    {0, u"Other", u""},
                                    {0, u"TOTP", u"otpauth://totp/x?secret=ABC"},
                                    {0, u"Created", u"2023-01-03T03:04:05Z"},
                                    {0, u"Last Modified", u"2024-05-02T10:00:00Z"},
                                    {1, u"Icon", u"12"}}));
    EXPECT_EQ(mail->note, u"");
    // Nested groups join into one folder name; long texts continue in fields.
    const CardContent* longCard = FindCard(FindFolder(folders, u"Email/Work"), u"Long");
    ASSERT_TRUE(longCard);
    // Both parts of the long password are named "Password", and concatenating them gives the
    // original back.
    ASSERT_EQ(std::get<1>(longCard->fields[2]), u"Password");
    ASSERT_EQ(std::get<1>(longCard->fields[3]), u"Password");
    EXPECT_EQ(std::get<2>(longCard->fields[2]) + std::get<2>(longCard->fields[3]),
              U(kLongPassword));
    std::u16string note = longCard->note;
    // The note is rebuilt by appending every "Note" field to the card's note, in field order. This
    // assumes the first part is in the note and the rest follows in the fields in order.
    for (size_t i = 0; i < longCard->fields.size(); ++i)
        if (std::get<1>(longCard->fields[i]) == u"Note")
            note += std::get<2>(longCard->fields[i]);
    EXPECT_EQ(note, U(LongNote()));

    const auto exported = ExportedCards(device);
    // Every value in the list must also come out of the JSON export.
    for (const char* value :
         {"Router", "admin", "p\"w,1", "Line two \"quoted\"", "Mail", "alice@example.com", "m41l",
          "https://mail.example.com", "otpauth://totp/x?secret=ABC", "2024-05-02T10:00:00Z",
          "2023-01-03T03:04:05Z", "Long", "bob", "https://w.example"})
        EXPECT_TRUE(Exported(exported, U(value))) << value;
    EXPECT_TRUE(Exported(exported, U(kLongPassword)));
}

TEST(BitwardenImport, EveryValueLandsInAFieldAndTheNoteKeepsOnlyTheNotes) {
    Device device;
    device.MakeSafe(u"pw", {});
    const std::string file = device.WriteFile("bitwarden.json", BitwardenJson());
    const CliRun run = device.Run({"import", "--format", "bitwarden-json", file});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto folders = device.Read(u"pw");
    // Three folders: "Shopping" and "Email" from the file, and "Imported" for the secure note with
    // no folder.
    ASSERT_EQ(folders.size(), 3u);

    const CardContent* shop = FindCard(FindFolder(folders, u"Shopping"), u"Shop");
    ASSERT_TRUE(shop);
    // The first URI fills the template's URL field, and the second is added after Other. The bare
    // base32 secret becomes an otpauth link that states its defaults. The custom field and the
    // favorite flag follow.
    EXPECT_EQ(shop->fields, (Fields{{0, u"Site", u"Shop"},
                                    {0, u"Login", u"carol"},
                                    {4, u"Password", u"sh0p!"},
                                    {0, u"URL", u"https://shop.example"},
                                    {0, u"Other", u""},
                                    {0, u"URL", u"https://m.shop.example"},
                                    // A base32 secret: a seed, kept as its link.
                                    {5, u"TOTP",
                                     u"otpauth://totp/?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&"
                                     u"digits=6&period=30"},
                                    {0, u"PIN hint", u"birthday"},
                                    {0, u"Favorite", u"yes"}}));
    // Only the item's own notes are kept in the note, with the escaped quotes and line break
    // decoded.
    EXPECT_EQ(shop->note, U("Said \"hi\"\n\xD0\x97\xD0\xB4\xD1\x80\xD0\xB0\xD0\xB2\xD1\x81\xD1\x82"
                            "\xD0\xB2\xD1\x83\xD0\xB9\xD1\x82\xD0\xB5"));

    const CardContent* wifi = FindCard(FindFolder(folders, u"Imported"), u"Wifi");
    ASSERT_TRUE(wifi);
    EXPECT_EQ(wifi->icon, 17);
    // The secure note gets a one-field template holding just the item's name; its text goes into
    // the note.
    EXPECT_EQ(wifi->fields, (Fields{{0, u"Note", u"Wifi"}}));
    EXPECT_EQ(wifi->note, U("SSID home\npassword \xE2\x98\x95 coffee"));

    // A card: the holder's name split, brand and security code in added fields.
    const CardContent* visa = FindCard(FindFolder(folders, u"Email"), u"My Visa");
    ASSERT_TRUE(visa);
    // "Carol Jones" is split into first and last name. Month 3 of 2027 becomes the month's last
    // day. Brand and security code, which the template lacks, are added after it.
    EXPECT_EQ(visa->fields, (Fields{{0, u"Card", u"My Visa"},
                                    {0, u"Bank", u""},
                                    {0, u"First name", u"Carol"},
                                    {0, u"Last name", u"Jones"},
                                    {1, u"Card#", u"4111111111111111"},
                                    // Valid through the month's last day.
                                    {3, u"Expires", u"2027-03-31"},
                                    {4, u"PIN", u""},
                                    {2, u"If lost", u""},
                                    {0, u"Brand", u"Visa"},
                                    {1, u"Security code", u"123"}}));
    EXPECT_EQ(visa->note, u"");
    const CardContent* joint = FindCard(FindFolder(folders, u"Email"), u"Joint");
    ASSERT_TRUE(joint);
    // The holder's name is trimmed and its inner double space removed, and the last word becomes
    // the last name. Month 13 gives no date, so Expires stays empty and the raw month and year are
    // kept in added fields.
    EXPECT_EQ(joint->fields, (Fields{{0, u"Card", u"Joint"},
                                     {0, u"Bank", u""},
                                     {0, u"First name", u"Mary Ann"},
                                     {0, u"Last name", u"Smith"},
                                     {1, u"Card#", u"5555"},
                                     {3, u"Expires", u""},
                                     {4, u"PIN", u""},
                                     {2, u"If lost", u""},
                                     {0, u"Brand", u"Mastercard"},
                                     {1, u"Security code", u"0737"},
                                     {1, u"Expiry month", u"13"},
                                     {1, u"Expiry year", u"27"}}));

    const CardContent* me = FindCard(FindFolder(folders, u"Email"), u"Me");
    ASSERT_TRUE(me);
    // The template's three Address fields take address1 to address3, with the null third one left
    // empty. Values the template has no field for are added after it in a fixed order; the null
    // passportNumber adds nothing.
    EXPECT_EQ(me->fields, (Fields{{0, u"Place", u"Me"},
                                  {0, u"First name", u"Carol"},
                                  {0, u"Last name", u"Jones"},
                                  {0, u"Address", u"1 Main St"},
                                  {0, u"Address", u"Flat 2"},
                                  {0, u"Address", u""},
                                  {0, u"City", u"Springfield"},
                                  {0, u"State", u"IL"},
                                  {0, u"Zip", u"SW1A 1AA"},  // not digits: kept as text
                                  {0, u"Country", u"UK"},
                                  {2, u"Phone", u"+44 20 7946 0000"},
                                  {0, u"Email", u"carol@example.com"},
                                  {0, u"Title", u"Dr"},
                                  {0, u"Middle name", u"Ann"},
                                  {0, u"Company", u"Acme"},
                                  {0, u"Social security number", u"078-05-1120"},
                                  {0, u"Username", u"cjones"},
                                  {0, u"License number", u"L456"}}));
    // An empty string for notes leaves the note empty, just as null does.
    EXPECT_EQ(me->note, u"");
    // An identity with a passport number is a passport; its address stays with it.
    const CardContent* travel = FindCard(FindFolder(folders, u"Email"), u"Travel");
    ASSERT_TRUE(travel);
    // The passport template puts Number right after Type. The address, country and phone, which it
    // has no fields for, are added after it.
    EXPECT_EQ(travel->icon, 18);
    EXPECT_EQ(travel->fields, (Fields{{0, u"Type", u"Travel"},
                                      {1, u"Number", u"123456789"},
                                      {0, u"First name", u"Carol"},
                                      {0, u"Last name", u"Jones"},
                                      {0, u"Sex", u""},
                                      {3, u"Birth", u""},
                                      {0, u"Place", u""},
                                      {0, u"Nation", u""},
                                      {3, u"Issued", u""},
                                      {3, u"Expires", u""},
                                      {0, u"Authority", u""},
                                      {0, u"Address 1", u"1 Main St"},
                                      {0, u"Country", u"UK"},
                                      {2, u"Phone", u"+44 20 7946 0000"}}));
    EXPECT_EQ(travel->note, u"renew in May");
}

TEST(BitwardenImport, FieldNamesComeFromTheInterfaceLanguage) {
    Device device;
    device.MakeSafe(u"pw", {});
    device.ChooseGerman();  // and its language module in the program folder

    const std::string file = device.WriteFile("bitwarden.json", BitwardenJson());
    ASSERT_EQ(device.Run({"import", "--format", "bitwarden-json", file}).code, 0);
    const auto folders = device.Read(u"pw");
    const CardContent* me = FindCard(FindFolder(folders, u"Email"), u"Me");
    ASSERT_TRUE(me);
    // Index 1 is "First name" in the English run and index 6 is "City". Here both take the German
    // names.
    EXPECT_EQ(std::get<1>(me->fields[1]), u"Vorname");
    EXPECT_EQ(std::get<1>(me->fields[6]), u"Ort");
}

// Checks that the --folder option puts every imported card into one folder.
TEST(Import, FolderOptionPutsEveryCardIntoOneFolder) {
    Device device;
    device.MakeSafe(u"pw", {{u"Moved In", 0, {}}});
    const std::string file = device.WriteFile("bitwarden.json", BitwardenJson());
    ASSERT_EQ(
        device.Run({"import", "--format", "bitwarden-json", file, "--folder", " moved in "}).code,
        0);
    const auto folders = device.Read(u"pw");
    ASSERT_EQ(folders.size(), 1u);
    // All six items land in that one folder, whatever folder the file gives them.
    EXPECT_EQ(folders[0].cards.size(), 6u);
}

TEST(Import, ARefusedFileLeavesTheSafeByteForByteAsItWas) {
    struct Case {
        const char* format;
        std::string text;
        const char* where;  // "file:LINE:"
        const char* why;
    };
    const std::string header = "Group,Title,Username,Password,URL,Notes\n";
    const Case cases[] = {
        {"json", "{\"format\": \"zafora\", \"version\": 1, \"folders\": [],}",
         ":1:", "member name"},
        {"json",
         "{\"format\": \"zafora\",\n\"version\": 1,\n\"folders\": [{\"name\": \"a\", \"icon\": 0, "
         "\"cards\": [], \"colour\": 3}]}",
         ":3:", "unknown member \"colour\""},
        {"json", "{\"format\": \"other\", \"version\": 1, \"folders\": []}",
         ":1:", "not an export"},
        {"json",
         "{\"format\": \"zafora\", \"version\": 1, \"folders\": [{\"name\": \"a\", \"icon\": "
         "70000, \"cards\": []}]}",
         ":1:", "0 to 65535"},
        {"keepassxc-csv", "Group,Title,Login,Password,URL,Notes\n", ":1:", "unknown column set"},
        {"keepassxc-csv", "Group,Title,Username,Password,URL\n", ":1:", "\"Notes\" is missing"},
        {"keepassxc-csv", header + "Root,a,b,c,d,e\nRoot,a,b,c\n", ":3:", "has 4 fields"},
        {"keepassxc-csv", header + "Root,a,b,c,d,\"never closed\n", ":2:", "closing quote"},
        {"keepassxc-csv", header + "Root,a,b,\xC3,d,e\n", ":2:", "not UTF-8"},
        {"keepassxc-csv", "", ":1:", "empty file"},
        {"bitwarden-json", "{\"encrypted\": true, \"items\": []}", ":1:", "encrypted export"},
        {"bitwarden-json",
         "{\"items\": [\n{\"type\": 1, \"name\": \"ok\"},\n{\"type\": 5, \"name\": \"key\"}]}",
         ":3:", "unknown type 5"},
        {"bitwarden-json", "{\"items\": [\n{\"type\": 1e123, \"name\": \"far\"}]}",
         ":2:", "unknown type 1e123"},
        {"bitwarden-json", "{\"items\": [\n{\"type\": -2147483649}]}",
         ":2:", "unknown type -2147483649"},
        {"bitwarden-json", "{\"items\": [\n{\"type\": 1.5}]}", ":2:", "not a whole number"},
        {"bitwarden-json",
         "{\"folders\": [], \"items\": [\n{\"type\": 2, \"folderId\": \"gone\"}]}",
         ":2:", "names no folder"},
        {"bitwarden-json", "{\"folders\": []}", ":1:", "\"items\" is missing"},
        {"bitwarden-json", "{\"items\": [{\"type\": 1, \"login\": \"carol\"}]}",
         ":1:", "not an object"},
        {"bitwarden-json", "{\"items\": [\n{\"type\": 2, \"notes\": \"cut\\u0000here\"}]}",
         ":2:", "NUL character"},
    };
    // One safe serves every case, so each refusal is compared against the same snapshot. A case
    // that changed the safe would also fail every case after it.
    Device device;
    device.MakeSafe(u"pw", {{u"Kept", 0, {{4, {{kFieldText, u"Site", u"Old"}}, u"n"}}}});
    const auto files = device.Files();
    int n = 0;
    for (const Case& c : cases) {
        // The files are named input1, input2, ..., so the error's "inputN:LINE:" prefix ties it to
        // its case.
        const std::string name = "input" + std::to_string(++n);
        SCOPED_TRACE(name + " " + c.format);
        const std::string file = device.WriteFile(name, c.text);
        const CliRun run = device.Run({"import", "--format", c.format, file});
        // 65 for a refused input, unlike the 74 of refused export and backup targets.
        EXPECT_EQ(run.code, 65);
        EXPECT_NE(run.err.find(name + c.where), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        // The input is parsed and refused before the safe's password is asked for.
        EXPECT_FALSE(run.askedPassword);
        EXPECT_EQ(device.Files(), files);
    }
}

TEST(Import, AFailedWriteImportsNothing) {
    Device device;
    const std::vector<FolderContent> before = {
        {u"Kept", 0, {{4, {{kFieldText, u"Site", u"Old"}}, u"n"}}}};
    device.MakeSafe(u"pw", before);
    const std::string file = device.WriteFile("bitwarden.json", BitwardenJson());
    // Fail the first, second, ... record the import adds, until it adds them all.
    for (int failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        // The cap of 20 keeps the loop finite if the import never succeeds.
        ASSERT_LT(failing, 20);
        const CliRun run =
            device.Run({"import", "--format", "bitwarden-json", file}, "pw",
                       [failing] { return new FailingEngine(CheapEngine(), failing); });
        if (run.code == 0)
            break;
        // Every failing write must end with code 2, roll the whole import back and say that
        // nothing was imported.
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("nothing was imported"), std::string::npos) << run.err;
        const auto after = device.Read(u"pw");
        // After each failure, only the original "Kept" folder with its one card remains.
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].name, u"Kept");
        EXPECT_EQ(after[0].cards.size(), 1u);
    }
    // The full import adds three folders to "Kept": "Shopping", "Email" and "Imported".
    EXPECT_EQ(device.Read(u"pw").size(), 4u);
    // The safe that went through the failed attempts and the final import must pass check.
    EXPECT_EQ(device.Run({"check"}).code, 0);
}

TEST(Import, AnImportLargerThanTheSafesRoomIsRefusedWithHowManyCardsFit) {
    Device device;
    device.MakeSafe(u"pw", {{u"Email", 0, {{4, {{kFieldText, u"Site", u"Old"}}, u""}}}});
    const std::string file = device.WriteFile("bitwarden.json", BitwardenJson());
    const auto files = device.Files();
    // Six cards into "Email" (there), "Shopping" and "Imported" (new): 8 records.
    auto withRoom = [](int32_t free) {
        return [free] { return new FailingEngine(CheapEngine(), 0, free); };
    };
    const CliRun refused =
        device.Run({"import", "--format", "bitwarden-json", file}, "pw", withRoom(7));
    EXPECT_EQ(refused.code, 65);
    // The two new folders take 2 of the 7 free records, which leaves room for 7 - 2 = 5 of the 6
    // cards.
    EXPECT_NE(refused.err.find("room for 7 more records; the import needs 8 (6 cards and 2 new "
                               "folders): 5 of its cards fit"),
              std::string::npos)
        << refused.err;
    // The refusal comes before any write, so every file is unchanged.
    EXPECT_EQ(device.Files(), files);
    const CliRun exact =
        device.Run({"import", "--format", "bitwarden-json", file}, "pw", withRoom(8));
    EXPECT_EQ(exact.code, 0) << exact.err;
}
