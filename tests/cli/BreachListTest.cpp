// The list of breached passwords looked up by seeking: every listed hash is
// found with its count and no other, in few reads; a file that is not the
// list is refused with exit 65, and health reports breached secrets.
#include "cli/BreachList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

#include "CliFixture.h"
#include "cli/CliError.h"

using namespace clitest;
using cli::BreachList;
using cli::Sha1Digest;

namespace {

// Uppercase hex, high half of each byte first, two digits per byte, the form the list's lines use.
std::string Hex(const Sha1Digest& digest) {
    static const char* const kDigits = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// n random digests, sorted, each seen (its index + 1) times.
std::vector<Sha1Digest> RandomDigests(size_t n, uint32_t seed) {
    // A fixed seed gives every run the same digests; sorting them gives the order a list file must
    // have.
    std::mt19937 random(seed);
    std::vector<Sha1Digest> digests(n);
    for (Sha1Digest& d : digests)
        for (uint8_t& byte : d)
            byte = static_cast<uint8_t>(random());
    std::sort(digests.begin(), digests.end());
    return digests;
}

// Each line is HEX:count with count equal to the index plus one, so the count a lookup returns
// shows which line it matched.
std::string ListText(const std::vector<Sha1Digest>& digests, const char* end) {
    std::string text;
    for (size_t i = 0; i < digests.size(); ++i)
        text += Hex(digests[i]) + ":" + std::to_string(i + 1) + end;
    return text;
}

}  // namespace

TEST(BreachList, FindsEveryListedHashWithItsCountInFewReads) {
    Device device;
    const std::vector<Sha1Digest> listed = RandomDigests(20000, 1);
    for (const char* end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
        // The same digests are written once with LF and once with CR LF line ends; lookups must
        // not depend on the line end.
        BreachList list(device.WriteFile("list.txt", ListText(listed, end)));
        uint64_t most = 0;
        // Every seventh digest is looked up, and the most reads any single lookup took is kept.
        for (size_t i = 0; i < listed.size(); i += 7) {
            const uint64_t before = list.Reads();
            EXPECT_EQ(list.Count(listed[i]), i + 1);
            most = std::max(most, list.Reads() - before);
        }
        EXPECT_EQ(list.Count(listed.front()), 1u);
        EXPECT_EQ(list.Count(listed.back()), listed.size());
        // The strided lookups number (20000 + 6) / 7 = 2858, plus the first and last digests, 2860
        // in all; on average each may take at most 4 reads, and no single lookup more than 40.
        const uint64_t lookups = (listed.size() + 6) / 7 + 2;
        EXPECT_LE(static_cast<double>(list.Reads()) / static_cast<double>(lookups), 4.0);
        EXPECT_LE(most, 40u);
        // Hashes not listed: random ones, and ones beside the first and last.
        for (const Sha1Digest& other : RandomDigests(500, 2))
            EXPECT_EQ(list.Count(other), 0u);
        // These differ from the first and last listed digests only in the final byte, so they are
        // not in the list.
        Sha1Digest below = listed.front(), above = listed.back();
        below.back() = static_cast<uint8_t>(below.back() - 1);
        above.back() = static_cast<uint8_t>(above.back() + 1);
        EXPECT_EQ(list.Count(below), 0u);
        EXPECT_EQ(list.Count(above), 0u);
        EXPECT_EQ(list.Count(Sha1Digest{}), 0u);
    }
}

TEST(BreachList, SmallFilesAndFilesThatAreNoList) {
    Device device;
    // The SHA-1 digest of a known password, checked against fixed text so that Hex and Sha1Of are
    // tested together.
    const Sha1Digest one = cli::Sha1Of("password1");
    EXPECT_EQ(Hex(one), "E38AD214943DAAD1D64C102FAEC29DE4AFE9DA3D");
    {
        // The only line has no line end and must still be read with its count.
        BreachList list(device.WriteFile("one.txt", Hex(one) + ":42"));  // no line end
        EXPECT_EQ(list.Count(one), 42u);
        EXPECT_EQ(list.Count(cli::Sha1Of("password2")), 0u);
    }
    {
        // An empty file is a list with nothing in it: lookups give 0 rather than an error.
        BreachList empty(device.WriteFile("empty.txt", ""));
        EXPECT_EQ(empty.Count(one), 0u);
    }
    // Swapping two neighbours breaks the order at one place only, among otherwise sorted lines.
    std::vector<Sha1Digest> unordered = RandomDigests(400, 3);
    std::swap(unordered[10], unordered[11]);
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"unordered", ListText(unordered, "\n")},
        {"not hashes", std::string(20000, 'x')},
        {"a short hash", "E38AD214943DAAD1D64C102FAEC29DE4:3\n"},
        {"no count", Hex(one) + ":\n"},
    };
    // A bad file may be refused on any lookup rather than when the list is made, so many lookups
    // run and reaching the end without a CliError fails the test; the refusal must carry exit code
    // 65.
    for (const auto& [what, text] : bad) {
        SCOPED_TRACE(what);
        BreachList list(device.WriteFile("bad.txt", text));
        try {
            for (const Sha1Digest& d : unordered)
                list.Count(d);
            ADD_FAILURE() << "not refused";
        } catch (const cli::CliError& e) {
            EXPECT_EQ(e.Code(), 65);
        }
    }
}

TEST(CliHealth, HibpNamesTheBreachedSecretsAndAMissingListIsAUsageError) {
    Device device;
    device.MakeSafe(u"pw", {{u"Web", 0, {}}});
    ASSERT_EQ(device
                  .Run({"add", "Web", "Web site", "--field", "Site=Shop", "--field",
                        "Password=correct horse battery staple 9!Q"})
                  .code,
              0);
    std::vector<Sha1Digest> listed = RandomDigests(3000, 4);
    // The card's password is added to the list, which is sorted again so the file stays in order.
    listed.push_back(cli::Sha1Of("correct horse battery staple 9!Q"));
    std::sort(listed.begin(), listed.end());
    const std::string file = device.WriteFile("hibp.txt", ListText(listed, "\r\n"));
    const CliRun run = device.Run({"health", "--hibp", file});
    EXPECT_EQ(run.code, 10) << run.err;
    EXPECT_NE(run.out.find("Web\tShop\tPassword\tin the list of breached passwords (seen "),
              std::string::npos)
        << run.out;
    // The report names the card and field but never prints the breached password itself.
    EXPECT_EQ(run.out.find("correct horse"), std::string::npos);
    const CliRun json = device.Run({"health", "--hibp", file, "--json"});
    EXPECT_NE(json.out.find("{\"reason\":\"breached\",\"folder\":\"Web\",\"card\":\"Shop\","
                            "\"field\":\"Password\",\"count\":"),
              std::string::npos)
        << json.out;

    // A list file that does not exist is a usage error (64), found before the password is asked.
    const CliRun missing = device.Run({"health", "--hibp", device.Folder() + "/none.txt"});
    EXPECT_EQ(missing.code, 64);
    EXPECT_FALSE(missing.askedPassword);
}
