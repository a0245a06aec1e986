// The details a working folder keeps for a later finish: a folder can come
// from anywhere, so its clips are camera files of that folder and nothing
// else, and a document larger than any recording writes is refused.
#include "base/Error.h"
#include "camera/RecordingManifest.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace quillet;

namespace {

QByteArray withClip(const QByteArray& clip) {
    return R"({"display":false,"fps":30,"started":"","clips":[)" + clip + R"(],"placements":[]})";
}

TEST(RecordingManifest, AClipIsACameraFileOfItsFolderAndNothingElse) {
    const QString folder = QStringLiteral("/home/someone/Videos/Quillet/Unfinished/ABC");
    struct Case {
        const char* clip;
        QString file; // empty: refused
    } cases[] = {
        {R"({"file":"Camera-1.mov","start":0,"end":1})", folder + "/Camera-1.mov"},
        // As earlier manifests wrote them, from wherever the folder was.
        {R"({"url":"file:///elsewhere/Old/Camera-1.mov","start":0,"end":1})",
         folder + "/Camera-1.mov"},
        {R"({"url":"file:///etc/passwd","start":0,"end":1})", {}},
        {R"({"file":"/etc/passwd","start":0,"end":1})", {}},
        {R"({"file":"../Camera-1.mov","start":0,"end":1})", {}},
        {R"({"file":"/outside/Camera-1.mov","start":0,"end":1})", {}},
        {R"({"url":"https://example.org/Camera-1.mov","start":0,"end":1})", {}},
        {R"({"file":"Screen.mp4","start":0,"end":1})", {}},
        {R"({"start":0,"end":1})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        if (!c.file.isEmpty()) {
            const RecordingManifest m = RecordingManifest::decode(withClip(c.clip), folder);
            ASSERT_EQ(m.clips.size(), 1u);
            EXPECT_EQ(m.clips[0].url, c.file);
            continue;
        }
        try {
            RecordingManifest::decode(withClip(c.clip), folder);
            ADD_FAILURE() << "it was taken";
        } catch (const Error& e) {
            EXPECT_EQ(e.description(), QStringLiteral("The recording's details could not be "
                                                      "read: a clip is not a camera file of its "
                                                      "folder."));
        }
    }

    // What it writes reads back, the clip by its name alone.
    RecordingManifest written;
    written.display = false;
    written.clips = {{folder + "/Camera-2.mov", 0.5, 2}};
    EXPECT_TRUE(written.encode().contains(R"("file":"Camera-2.mov")"));
    EXPECT_EQ(RecordingManifest::decode(written.encode(), folder), written);
}

// The pauses are kept, one still lasting among them; a manifest from before
// pauses has none, and a pause before the recording is refused.
TEST(RecordingManifest, ThePausesAreKept) {
    const QString folder = QStringLiteral("/tmp/ABC");
    RecordingManifest written;
    written.pauses = {{1.5, 2.25}, {4.0, std::nullopt}};
    EXPECT_EQ(RecordingManifest::decode(written.encode(), folder), written);
    EXPECT_TRUE(RecordingManifest::decode(withClip(""), folder).pauses.empty());
    for (const char* bad :
         {R"([{"at":-1}])", R"([{"at":1,"length":-2}])", R"([{"length":1}])", R"({"at":1})"}) {
        const QByteArray json = R"({"display":true,"fps":30,"started":"","clips":[],)"
                                R"("placements":[],"pauses":)" +
                                QByteArray(bad) + "}";
        EXPECT_THROW(RecordingManifest::decode(json, folder), Error) << bad;
    }
}

TEST(RecordingManifest, DetailsLargerThanAnyRecordingWritesAreRefused) {
    const QByteArray many = R"({"display":true,"fps":30,"started":"","clips":[],"placements":[)" +
                            QByteArray(3'000'000, '[') + "]}";
    try {
        RecordingManifest::decode(many, QStringLiteral("/tmp"));
        ADD_FAILURE() << "it was taken";
    } catch (const Error& e) {
        EXPECT_EQ(e.description(), QStringLiteral("The recording's details could not be read: "
                                                  "they are larger than any recording's "
                                                  "details."));
    }
}

} // namespace
