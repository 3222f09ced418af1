// A fresh temporary folder for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testkit {

// Owns a uniquely named folder under the system temp directory for the object's lifetime.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zafora-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place; if it fails, Path() is empty.
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        // Restores owner rights first so remove_all can delete folders a test made read-only;
        // errors go to ec rather than throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace testkit
