// Scratch directories for tests: made fresh under the system's temporary
// folder, removed with everything in them afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// A scratch directory for the lifetime of the record; `path` is empty when
// the directory could not be made.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "vurix_tmp_XXXXXX").string();
        if (mkdtemp(templ.data())) path = templ;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

// A fixture with a scratch directory from SetUp to TearDown, and whole-file
// helpers for names in it.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace();
        ASSERT_FALSE(scratch_->path.empty());
        dir_ = scratch_->path.string();
    }
    void TearDown() override { scratch_.reset(); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const {
        FILE* f = std::fopen(path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    std::string get(const std::string& name) const {
        std::string out;
        FILE* f = std::fopen(path(name).c_str(), "rb");
        if (!f) return "<missing>";
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
        return out;
    }

    std::string dir_;

private:
    std::optional<ScratchDir> scratch_;
};
