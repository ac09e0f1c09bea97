// Graphics packs on a real GL context: the built-in pack from the game's
// resources, .lgr files becoming the active pack with their pixels bottom
// row first, failed loads keeping the current pack with the console's
// messages, and unloading back to the built-in pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/console_out.h"
#include "base/files.h"
#include "gl_fixture.h"
#include "lgr_fixture.h"
#include "render/pack.h"

namespace {

std::vector<std::string> errors_seen;

void capture_info(void*, const char*, bool) {}
void capture_error(void*, const char* text, bool) { errors_seen.push_back(text); }
const ConsoleOutput capture = {nullptr, capture_info, capture_error};

class PackTest : public gl_test::RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(pack_init(), ERR_OK);
        errors_seen.clear();
        console_output_set(&capture);
    }
    void TearDown() override {
        console_output_set(nullptr);
        pack_shutdown();
        RendererTest::TearDown();
    }
    std::string write_pack(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir.path / name).string();
        EXPECT_EQ(write_whole_file(path.c_str(), bytes.data(), bytes.size()), ERR_OK);
        return path;
    }
    gl_test::ScratchDir dir;
};

TEST_F(PackTest, BuiltinPackFromTheResources) {
    ASSERT_EQ(pack_state.active_pack, &pack_state.builtin_pack);
    EXPECT_TRUE(pack_state.pack_changed);
    const PictureTable& t = pack_state.builtin_pack;
    ASSERT_GT(t.count, BUILTIN_NAME_COUNT);
    // The built-in names come last, in their order.
    for (int n = 0; n < BUILTIN_NAME_COUNT; ++n) {
        EXPECT_STREQ(t.entries[t.count - BUILTIN_NAME_COUNT + n].name, kBuiltinPictureNames[n]);
    }
    for (int32_t i = 0; i < t.count; ++i) {
        EXPECT_NE(t.entries[i].texture.name, 0u) << t.entries[i].name;
        EXPECT_TRUE(t.entries[i].loaded);
    }
    EXPECT_EQ(pack_find("Q1BIKE"), &t.entries[t.count - BUILTIN_NAME_COUNT].texture);
    const Texture* ground = pack_find("ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(pack_ground(), ground);
    EXPECT_EQ(pack_sky(), pack_find("sky"));
    EXPECT_EQ(pack_find("no such picture"), nullptr);
    EXPECT_EQ(pack_find_or_missing("no such picture"), &renderer.missing);
    const Texture* apples[PACK_APPLE_SPRITES];
    pack_apples(apples);
    EXPECT_EQ(apples[0], pack_find("qfood1"));
    EXPECT_NE(apples[1], apples[0]);
    // However many apple sprites the resources hold, the numbers after the
    // last one repeat them in order.
    int found = 0;
    while (found < PACK_APPLE_SPRITES && pack_find(("qfood" + std::to_string(found + 1)).c_str())) ++found;
    ASSERT_GE(found, 2);
    for (int n = found; n < PACK_APPLE_SPRITES; ++n) EXPECT_EQ(apples[n], apples[n % found]) << n;
}

TEST_F(PackTest, FilePackBecomesActiveAndFailuresKeepIt) {
    FixturePicture sky;
    sky.name = "sky";
    sky.listed = true;
    sky.kind = PICTURE_KIND_TEXTURE;
    sky.width = 2;
    sky.height = 2;
    sky.indices = {10, 20, 30, 40};  // top row 10 20, bottom row 30 40
    FixturePicture apple;
    apple.name = "qfood1";
    apple.indices = {5, 6, 6, 5};  // mode 14: index 5 transparent
    const std::string good = write_pack("good.lgr", fixture_pack_with({sky, apple}));

    pack_state.pack_changed = false;
    ASSERT_EQ(pack_apply_lgr(dir.path.c_str(), "good"), ERR_OK);
    EXPECT_TRUE(errors_seen.empty());
    ASSERT_EQ(pack_state.active_pack, &pack_state.file_pack);
    EXPECT_TRUE(pack_state.pack_changed);
    EXPECT_EQ(pack_state.file_pack.count, 24);
    EXPECT_EQ(pack_state.spare_pack.count, 0);

    const Texture* texture = pack_find("SKY");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(pack_sky(), texture);
    EXPECT_EQ(pack_ground(), texture);  // no "ground": the first texture stands in
    std::vector<uint8_t> rgba(16);
    texture_read_rgba(*texture, rgba.data());
    // Texture row 0 is the picture's bottom row: 30 40, then 10 20.
    EXPECT_EQ(rgba[0], 30);
    EXPECT_EQ(rgba[4], 40);
    EXPECT_EQ(rgba[8], 10);
    EXPECT_EQ(rgba[12], 20);
    const Texture* apples[PACK_APPLE_SPRITES];
    pack_apples(apples);
    texture_read_rgba(*apples[8], rgba.data());
    // Bottom row 6 5, top row 5 6; index 5 is transparent.
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(rgba[7], 0);
    EXPECT_EQ(rgba[11], 0);
    EXPECT_EQ(rgba[15], 255);

    // A pack that does not exist, then a damaged one: messages, same pack.
    const uint32_t name_before = texture->name;
    ASSERT_GT(pack_apply_lgr(dir.path.c_str(), "absent"), 0);
    std::vector<uint8_t> damaged = fixture_pack_with({});
    damaged.resize(damaged.size() / 2);
    write_pack("damaged.lgr", damaged);
    EXPECT_EQ(pack_apply_lgr((dir.path.string() + "/").c_str(), "damaged"), ERR_INVALID);
    ASSERT_EQ(errors_seen.size(), 2u);
    EXPECT_EQ(errors_seen[0], "Failed to read file: \"" + (dir.path / "absent.lgr").string() + "\"");
    EXPECT_EQ(errors_seen[1], "Failed to load file: \"" + (dir.path / "damaged.lgr").string() + "\": truncated at byte " +
                                  std::to_string(damaged.size()));
    EXPECT_EQ(pack_state.active_pack, &pack_state.file_pack);
    EXPECT_EQ(pack_find("sky"), texture);
    EXPECT_EQ(texture->name, name_before);

    // Loading the same pack again replaces the textures; unloading returns to the built-in pack.
    ASSERT_EQ(pack_apply_lgr(dir.path.c_str(), "good"), ERR_OK);
    EXPECT_EQ(pack_state.file_pack.count, 24);
    pack_state.pack_changed = false;
    ASSERT_EQ(pack_apply_lgr(dir.path.c_str(), ""), ERR_OK);
    EXPECT_EQ(pack_state.active_pack, &pack_state.builtin_pack);
    EXPECT_TRUE(pack_state.pack_changed);
    EXPECT_EQ(pack_state.file_pack.count, 0);
}

// Start-up failures of the built-in pack, with a loose res/lgr.lst (loose
// files come before the archive) in a scratch working directory.
class BuiltinFailureTest : public gl_test::RendererTest {
protected:
    void TearDown() override {
        pack_shutdown();
        RendererTest::TearDown();
    }
    ErrorCode init_with_list(const std::string& list) {
        std::filesystem::create_directories(dir.path / "res");
        EXPECT_EQ(write_whole_file((dir.path / "res/lgr.lst").c_str(), list.data(), list.size()), ERR_OK);
        return gl_test::in_directory(dir.path, [] { return pack_init(); });
    }
    gl_test::ScratchDir dir;
};

TEST_F(BuiltinFailureTest, ABadLineOrAMissingPictureStopsStartUp) {
    EXPECT_EQ(init_with_list("ground text 800 U\r\n\r\nsky text 900 X\n"), ERR_INVALID);
    EXPECT_EQ(pack_state.active_pack, nullptr);
    EXPECT_EQ(pack_state.builtin_pack.count, 0);
    EXPECT_EQ(init_with_list("ground text 800 U\nnosuch pict 400 U\n"), ERR_NOT_FOUND);
    EXPECT_EQ(pack_state.builtin_pack.entries, nullptr);
    // Blank lines and carriage returns are nothing; the listed pictures come first.
    ASSERT_EQ(init_with_list("\r\n  \nground text 800 U\r\nqfood1 pict 400 U"), ERR_OK);
    ASSERT_EQ(pack_state.builtin_pack.count, 2 + BUILTIN_NAME_COUNT);
    EXPECT_STREQ(pack_state.builtin_pack.entries[1].name, "qfood1");
    EXPECT_EQ(pack_state.builtin_pack.entries[1].kind, PICTURE_KIND_PICTURE);
}

}  // namespace
