// PlainFile over real POSIX files: modes, errors, short reads and the lock
// that keeps a second writer out.
#include "arkstore/files/PlainFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "arkstore/Arkstore.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own new directory under /tmp, and TearDown removes it with everything in it,
// so no test sees another's files or locks.
class PlainFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the pattern has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/plainfileXXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The path is widened one char at a time into char16_t, which gives the right path only for
    // ASCII names such as these.
    std::u16string Path(const char* name) {
        std::string p = dir + "/" + name;
        return std::u16string(p.begin(), p.end());
    }
    std::string dir;
};

TEST_F(PlainFileTest, CreatedFilesAreOwnerOnly) {
    ark::PlainFile f;
    const auto path = Path("a");
    // With the umask at 0 nothing is masked off, so the 0600 checked below comes from the mode
    // Create itself asks for. The umask is then set back to 022.
    umask(0);
    ASSERT_EQ(f.Create(path.c_str()), 0);
    umask(022);
    struct stat st;
    ASSERT_EQ(stat((dir + "/a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PlainFileTest, OpenErrors) {
    ark::PlainFile f;
    EXPECT_EQ(f.Open(Path("missing").c_str()), kArkPathNotFound);
    EXPECT_EQ(f.Open(Path("missing/deeper").c_str()), kArkPathNotFound);
    EXPECT_EQ(f.Create(Path("missing/deeper").c_str()), kArkPathNotFound);
    ASSERT_EQ(f.Create(Path("a").c_str()), 0);
    // An object that already holds a file refuses a second Create or Open with kArkAlreadyOpen and
    // keeps its file. A second Close after the first is harmless.
    EXPECT_EQ(f.Create(Path("b").c_str()), kArkAlreadyOpen);
    EXPECT_EQ(f.Open(Path("a").c_str()), kArkAlreadyOpen);
    f.Close();
    f.Close();
    uint8_t b[4];
    int32_t size;
    EXPECT_EQ(f.Read(0, b, 4), kArkNotOpen);
    EXPECT_EQ(f.Write(0, b, 4), kArkNotOpen);
    EXPECT_EQ(f.GetSize(&size), kArkNotOpen);
    EXPECT_EQ(f.Flush(), kArkNotOpen);
    EXPECT_EQ(f.Truncate(0), kArkNotOpen);
}

TEST_F(PlainFileTest, ReadWriteTruncateAndShortReads) {
    ark::PlainFile f;
    ASSERT_EQ(f.Create(Path("a").c_str()), 0);
    ASSERT_EQ(f.Write(10, "hello", 5), 0);
    ASSERT_EQ(f.Flush(), 0);
    int32_t size = 0;
    ASSERT_EQ(f.GetSize(&size), 0);
    // A write at offset 10 into an empty file leaves a gap before it, so the size is 10 + 5 = 15.
    EXPECT_EQ(size, 15);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // Eight bytes at offset 12 reach past the end at 15: "llo" comes back and the other five bytes
    // of the buffer are zeroed, not left as 'x'.
    EXPECT_EQ(f.Read(12, buffer, 8), 0) << "a short read is not an error";
    EXPECT_EQ(std::string(buffer, 8), std::string("llo\0\0\0\0\0", 8));
    EXPECT_EQ(f.Read(-1, buffer, 1), kArkSeekError);
    EXPECT_EQ(f.Truncate(-1), kArkTruncateSeek);
    ASSERT_EQ(f.Truncate(11), 0);
    f.GetSize(&size);
    EXPECT_EQ(size, 11);
}

TEST_F(PlainFileTest, SecondWriterInThisProcessIsDenied) {
    ark::PlainFile first, second;
    ASSERT_EQ(first.Create(Path("a").c_str()), 0);
    ASSERT_EQ(first.Write(0, "keep", 4), 0);
    // The lock is taken per open file, so even a second object in this process is refused with
    // kArkOpenFailed.
    EXPECT_EQ(second.Open(Path("a").c_str()), kArkOpenFailed);
    EXPECT_EQ(second.Create(Path("a").c_str()), kArkOpenFailed);
    int32_t size = 0;
    first.GetSize(&size);
    EXPECT_EQ(size, 4) << "a refused Create does not empty the file";
    std::ifstream reader(dir + "/a");
    std::string text;
    reader >> text;
    EXPECT_EQ(text, "keep") << "readers are not kept out";
    first.Close();
    EXPECT_EQ(second.Open(Path("a").c_str()), 0);
}

TEST_F(PlainFileTest, SecondWriterInAnotherProcessIsDenied) {
    ark::PlainFile first;
    ASSERT_EQ(first.Create(Path("a").c_str()), 0);
    const auto path = Path("a");
    pid_t child = fork();
    if (child == 0) {
        ark::PlainFile other;
        // The exit code reports the child's result: 0 only when its Open was refused. _exit keeps
        // the child from running the runner's atexit handlers.
        _exit(other.Open(path.c_str()) == kArkOpenFailed ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
