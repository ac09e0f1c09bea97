// Building BMFont binary files block by block for the font tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Builds BMFont binary files in memory, from CharRecord values and a chain of FontBytes calls.
// Each block builder lays out its content and passes it to block(), which appends the type, the
// size and the content and records where the block ends. Blocks land in the file in call order and
// nothing is validated, so a test can also build files with wrong, missing or misplaced blocks.
struct CharRecord {
    uint32_t id;
    uint16_t x, y, width, height;
    int16_t xoffset, yoffset;
    uint16_t xadvance;
    uint8_t page;
};

class FontBytes {
public:
    // Exactly three bytes of magic are copied, so it must point to at least that many. With the
    // version byte the header is 4 bytes long.
    explicit FontBytes(const char* magic = "BMF", uint8_t version = 3) {
        bytes_.assign(magic, magic + 3);
        bytes_.push_back(version);
    }
    // A block with a declared size (by default the content's own).
    FontBytes& block(uint8_t type, const Bytes& content, int64_t declared = -1) {
        bytes_.push_back(type);
        // A negative declared means the true size. Any other value goes into the size field while
        // the content stays as it is, so the two can disagree.
        put32(bytes_, declared < 0 ? static_cast<uint32_t>(content.size()) : static_cast<uint32_t>(declared));
        bytes_.insert(bytes_.end(), content.begin(), content.end());
        boundaries_.push_back(bytes_.size());
        return *this;
    }
    FontBytes& info(const std::string& face = "Face") {
        // These 14 fixed bytes come before the face name and its terminator, so the default "Face"
        // makes a block of 19 bytes.
        Bytes b = {16, 0, 0xC2, 0, 100, 0, 1, 0, 0, 0, 0, 1, 1, 0};  // size 16, flags, charset, stretch...
        b.insert(b.end(), face.begin(), face.end());
        b.push_back(0);
        return block(1, b);
    }
    FontBytes& common(uint16_t line_height, uint16_t pages) {
        Bytes b;
        put16(b, line_height);
        put16(b, 12);   // base
        put16(b, 256);  // scale width
        put16(b, 256);  // scale height
        put16(b, pages);
        b.insert(b.end(), {0, 0, 0, 0, 0});
        return block(2, b);
    }
    FontBytes& pages(const std::vector<std::string>& names) {
        Bytes b;
        for (const std::string& n : names) {
            b.insert(b.end(), n.begin(), n.end());
            b.push_back(0);
        }
        return block(3, b);
    }
    // Packs each glyph into 20 bytes with no padding, whatever the layout of CharRecord in memory.
    // Being static, it also gives tests the raw bytes to alter and pass to block().
    static Bytes char_bytes(const std::vector<CharRecord>& chars) {
        Bytes b;
        for (const CharRecord& c : chars) {
            put32(b, c.id);
            put16(b, c.x);
            put16(b, c.y);
            put16(b, c.width);
            put16(b, c.height);
            put16(b, static_cast<uint16_t>(c.xoffset));
            put16(b, static_cast<uint16_t>(c.yoffset));
            put16(b, c.xadvance);
            b.push_back(c.page);
            b.push_back(15);
        }
        return b;
    }
    FontBytes& chars(const std::vector<CharRecord>& chars) { return block(4, char_bytes(chars)); }
    FontBytes& kerning(uint32_t first, uint32_t second, int16_t amount) {
        Bytes b;
        put32(b, first);
        put32(b, second);
        // The cast keeps the two's complement bits: -3 becomes 0xFFFD and is stored as FD FF.
        put16(b, static_cast<uint16_t>(amount));
        return block(5, b);
    }

    const Bytes& bytes() const { return bytes_; }
    // Offsets at which a block ends (the file may stop there).
    const std::vector<size_t>& boundaries() const { return boundaries_; }
    std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }

    // Low byte first, whatever the host's byte order: 0x20AC is stored as AC 20.
    static void put16(Bytes& b, uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void put32(Bytes& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

private:
    Bytes bytes_;
    // Starts with 4, the end of the header. A default info() block then adds 5 bytes of type and
    // size plus 19 of content, which makes the next entry 28.
    std::vector<size_t> boundaries_{4};
};

// A small well-formed font: two pages, glyphs for "a", "b", the euro sign
// and a glyph on the second page.
inline FontBytes sample_font() {
    FontBytes f;
    f.info()
        .common(18, 2)
        .pages({"sample_0.tga", "sample_1.tga"})
        .chars({
            {'a', 1, 2, 7, 9, 0, 4, 8, 0},
            {'b', 10, 2, 7, 12, 1, 1, 9, 0},
            {' ', 0, 0, 0, 0, 0, 0, 4, 0},
            {0x20AC, 20, 2, 8, 11, static_cast<int16_t>(-1), 2, 9, 1},
        })
        .kerning('a', 'b', -3);
    return f;
}
