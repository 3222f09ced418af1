// The program's unlock takes its replica identity from the replica file
// beside the safe: the same copy across runs, a new identity for a restored
// backup or a damaged file, and no file for callers that do not ask.
#include <filesystem>
#include <fstream>

#include "model/ReplicaFile.h"
#include "tests/model/ModelFixture.h"

namespace fs = std::filesystem;

namespace {

class ReplicaAtUnlock : public ModelFixture {
protected:
    void SetUp() override {
        UseRealEngine();
        ModelFixture::SetUp();
        // Every unlock below pays the stretch.
        UseCheapestStretch();
        folders.reset();
        safe.reset();
    }

    // Unlocks as the program does; the copy's replica identity.
    Identity Unlock(bool keepFile = true) {
        auto opened = MakeSafe();
        opened->SetReplicaFileAtUnlock(keepFile);
        EXPECT_TRUE(opened->Open(path.c_str()));
        EXPECT_TRUE(opened->CheckPassword(kFakePassword));
        FolderList list;
        EXPECT_TRUE(opened->LoadFolders(list));
        // A change, so that the save counter moves on.
        auto folder = std::make_unique<Folder>();
        folder->SetName((u"F" + std::u16string(1, char16_t(u'a' + changes++))).c_str());
        EXPECT_TRUE(list.Add(std::move(folder)));
        return opened->Replica();
    }

    std::string RepFile() const { return folder + "/Safe.rep"; }
    int changes = 0;
};

TEST_F(ReplicaAtUnlock, OneCopyKeepsItsIdentityAndARestoredBackupTakesANewOne) {
    Unlock(false);
    EXPECT_FALSE(fs::exists(RepFile())) << "only callers that ask keep the file";

    const Identity first = Unlock();
    ASSERT_TRUE(fs::exists(RepFile()));
    EXPECT_EQ(Unlock(), first) << "the same copy across runs";

    // A backup of the safe's files, then more saves, then the backup put back.
    const std::string saved = folder + "/saved";
    fs::create_directory(saved);
    for (const char* ext : {".ind", ".dat", ".tmp"})
        fs::copy_file(folder + "/Safe" + ext, saved + "/Safe" + ext);
    EXPECT_EQ(Unlock(), first);
    for (const char* ext : {".ind", ".dat", ".tmp"})
        fs::copy_file(saved + "/Safe" + ext, folder + "/Safe" + ext,
                      fs::copy_options::overwrite_existing);
    const Identity restored = Unlock();
    EXPECT_NE(restored, first) << "a restored backup may reuse another copy's bundle numbers";
    EXPECT_EQ(Unlock(), restored);

    // A damaged file costs only a new identity.
    {
        std::fstream rep(RepFile(), std::ios::in | std::ios::out | std::ios::binary);
        rep.seekp(10);
        rep.put('\x5A');
    }
    const Identity afterDamage = Unlock();
    EXPECT_NE(afterDamage, restored);
    EXPECT_EQ(Unlock(), afterDamage);
}

}  // namespace
