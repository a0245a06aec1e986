// The small rules of finishing, as tables: which pictures a trim keeps and
// from which one on they are copied, which choices can be made, and a GIF's
// size.
#include "base/Error.h"
#include "capture/FinishChoice.h"
#include "platform/ffmpeg/GifExport.h"
#include "platform/ffmpeg/TrimSpan.h"

#include <gtest/gtest.h>

namespace quillet::test {
namespace {

using ffmpeg::IndexedPicture;

// Pictures at these times (1/30 s base), keys marked.
std::vector<IndexedPicture> track(std::initializer_list<std::pair<int64_t, bool>> pictures) {
    std::vector<IndexedPicture> out;
    for (auto [time, key] : pictures) {
        out.push_back({time, 100, key});
    }
    return out;
}

TEST(TrimSpan, KeepsThePictureShownAtTheStartUpToTheEnd) {
    // Key pictures at 0 and 6; nothing between 3 and 5 (a still screen).
    const auto pictures =
        track({{0, true}, {1, false}, {2, false}, {3, false}, {5, false}, {6, true}, {7, false}});
    const AVRational base{1, 30};
    struct Case {
        const char* name;
        std::optional<MediaTimeRange> trim;
        int64_t start, end;
        size_t first, last, nextKey;
    };
    auto range = [](int64_t from, int64_t to) {
        return MediaTimeRange{MediaTime(from, 30), MediaTime(to - from, 30)};
    };
    const Case cases[] = {
        {"whole", std::nullopt, 0, 8, 0, 7, 0},
        {"mid-stretch", range(2, 7), 2, 7, 2, 6, 5},
        {"inside the still screen", range(4, 8), 4, 8, 3, 7, 5},
        {"on the key picture", range(6, 8), 6, 8, 5, 7, 5},
        {"no key picture inside", range(1, 4), 1, 4, 1, 4, 4},
        {"past the end", range(5, 20), 5, 8, 4, 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ffmpeg::TrimSpan span = ffmpeg::trimSpan(pictures, base, c.trim, 8);
        EXPECT_EQ(span.start, c.start);
        EXPECT_EQ(span.end, c.end);
        EXPECT_EQ(span.first, c.first);
        EXPECT_EQ(span.last, c.last);
        EXPECT_EQ(span.nextKey, c.nextKey);
    }
    EXPECT_THROW(ffmpeg::trimSpan(pictures, base, range(9, 12), 8), Error);
}

TEST(FinishChoice, SaysWhatCannotBeMade) {
    struct Case {
        FinishFormat format;
        int fps, width;
        std::optional<MediaTimeRange> trim;
        bool usable;
        const char* extension;
    };
    const MediaTimeRange some{MediaTime(1, 1), MediaTime(2, 1)};
    const MediaTimeRange empty{MediaTime(1, 1), MediaTime::zero()};
    const Case cases[] = {
        {FinishFormat::mp4, 15, 0, std::nullopt, true, ".mp4"},
        {FinishFormat::mp4, 12, 333, some, true, ".mp4"},
        {FinishFormat::webm, 15, 0, empty, false, ".webm"},
        {FinishFormat::gif, 10, 480, some, true, ".gif"},
        {FinishFormat::gif, 30, 0, some, true, ".gif"},
        {FinishFormat::gif, 12, 0, some, false, ".gif"},
        {FinishFormat::gif, 15, 800, some, false, ".gif"},
    };
    for (const Case& c : cases) {
        FinishChoice choice;
        choice.format = c.format;
        choice.gifFramesPerSecond = c.fps;
        choice.gifWidth = c.width;
        choice.trim = c.trim;
        EXPECT_EQ(choice.problem().isEmpty(), c.usable) << c.extension << " " << c.fps;
        EXPECT_EQ(choice.extension().toStdString(), c.extension);
    }
}

TEST(GifSize, NeverWiderThanTheMovieAndEven) {
    struct Case {
        QSize movie;
        int width;
        QSize gif;
    };
    const Case cases[] = {{{1920, 1080}, 960, {960, 540}}, {{1920, 1080}, 0, {1920, 1080}},
                          {{640, 360}, 1280, {640, 360}},  {{1366, 768}, 480, {480, 270}},
                          {{1001, 667}, 0, {1000, 666}},   {{1280, 1024}, 640, {640, 512}}};
    for (const Case& c : cases) {
        EXPECT_EQ(ffmpeg::gifSize(c.movie, c.width), c.gif) << c.movie.width() << " " << c.width;
    }
}

} // namespace
} // namespace quillet::test
