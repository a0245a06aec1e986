// A recording's folder can come from anywhere (copied from another machine,
// synced, unpacked), so every movie in it is outside input: each reader
// opens it only as an MPEG-4 movie of its own, and finishing one writes
// nothing through what was planted beside it. The fixtures are made here;
// the kernel's file events show that nothing outside the folder is touched.
#include "MovieProbe.h"
#include "TestSamples.h"
#include "capture/StreamMovieWriter.h"
#include "platform/ffmpeg/FFmpegMedia.h"
#include "platform/ffmpeg/InterruptedMovie.h"
#include "platform/ffmpeg/MovieAsset.h"
#include "support/AccessWatch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {

struct CraftedMovies : ::testing::Test {
    QTemporaryDir root;
    // The recording's folder, and a folder beside it whose files nothing of
    // ours may touch.
    QString folder;
    QString outside;
    QString movie;

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QStringLiteral("Unfinished/ABC"));
        outside = root.filePath(QStringLiteral("Outside"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(outside));
        movie = folder + QStringLiteral("/Screen.mp4");
    }

    // Runs the ffmpeg tool to make a fixture.
    static void ffmpeg(const QStringList& arguments) {
        QProcess tool;
        tool.start(
            QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
                arguments);
        ASSERT_TRUE(tool.waitForFinished(60000)) << "ffmpeg did not finish";
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    // A plain file's bytes (a pipe would block the test itself).
    static QByteArray contents(const QString& path) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return {};
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void write(const QString& path, const QByteArray& data) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }

    // What a killed Quillet leaves: a fragmented movie that was never
    // finished.
    void interruptedRecording(const QString& path) {
        auto writer = StreamMovieWriter::create(path, 320, 240, 30, {}, {}, {},
                                                &ffmpeg::makeMovieFileWriter, [] { return 100.0; });
        for (int i = 0; i < 45; ++i) {
            const SampleBuffer frame =
                screenFrame(100.0 + i / 30.0, QColor::fromHsv(i * 8, 200, 220));
            writer->queue().sync([&] { writer->consume(frame, frame.type); });
        }
        // A fragment is cut twice a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        writer.reset();
        ASSERT_TRUE(ffmpeg::isInterruptedMovie(path));
    }
};

// The box of a given type and content, as an MPEG-4 file is made of.
QByteArray box(const char* type, const QByteArray& content = {}) {
    QByteArray header(8, '\0');
    qToBigEndian<quint32>(quint32(8 + content.size()), header.data());
    header.replace(4, 4, QByteArray(type, 4));
    return header + content;
}

// Every reader of a recording's movie, as Quillet calls them.
const std::vector<std::pair<const char*, std::function<void(const QString&)>>> readers = {
    {"the duration", [](const QString& p) { ffmpeg::movieDuration(p); }},
    {"the tracks", [](const QString& p) { ffmpeg::readMovieAsset(p); }},
    {"the finish from its folder",
     [](const QString& p) {
         ffmpeg::isInterruptedMovie(p);
         ffmpeg::completeInterruptedMovie(p);
     }},
};

TEST_F(CraftedMovies, WhatIsNoMovieOfOursIsRefusedNamingItAndNothingElseIsRead) {
    // A real movie elsewhere, which a crafted file could lead to.
    const QString elsewhere = outside + QStringLiteral("/Talk.ts");
    ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x64:r=25", "-t", "1", "-c:v", "mpeg1video", "-f",
            "mpegts", elsewhere});

    struct Case {
        const char* name;
        std::function<void(CraftedMovies&)> make;
        QString says; // after the quoted path
    } cases[] = {
        // A fragment box, then MPEG program stream data whose streams come
        // and go: a demuxer that guessed the format adds streams while the
        // packets are read.
        {"streams that appear while it is read",
         [](CraftedMovies& t) {
             const QString part = t.root.filePath(QStringLiteral("part"));
             ffmpeg({"-f", "lavfi", "-i", "testsrc=s=64x64:r=25", "-t", "12", "-c:v", "mpeg1video",
                     "-f", "mpeg", part + "-a.mpg"});
             ffmpeg({"-f",   "lavfi",      "-i",           "color=red:s=64x64:r=25",
                     "-f",   "lavfi",      "-i",           "sine=r=48000",
                     "-f",   "lavfi",      "-i",           "color=blue:s=64x64:r=25",
                     "-t",   "2",          "-map",         "0",
                     "-map", "1",          "-map",         "2",
                     "-c:v", "mpeg1video", "-c:a",         "mp2",
                     "-f",   "mpeg",       part + "-b.mpg"});
             const QByteArray a = contents(part + "-a.mpg");
             write(t.movie, box("abcd") + box("moof") + a + contents(part + "-b.mpg") + a + a + a);
         },
         " is not an MPEG-4 movie."},
        {"a playlist naming a movie elsewhere",
         [&](CraftedMovies& t) {
             write(t.movie, "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile://" +
                                QFile::encodeName(elsewhere) + "\n#EXT-X-ENDLIST\n");
         },
         " is not an MPEG-4 movie."},
        {"a link to a movie elsewhere",
         [&](CraftedMovies& t) { ASSERT_TRUE(QFile::link(elsewhere, t.movie)); },
         " is a link to another file, so it was not read."},
        {"a pipe",
         [](CraftedMovies& t) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(t.movie).constData(), 0600), 0);
         },
         " is not a plain file, so it was not read."},
        {"a folder", [](CraftedMovies& t) { ASSERT_TRUE(QDir().mkdir(t.movie)); },
         " is not a plain file, so it was not read."},
        {"bytes of nothing", [](CraftedMovies& t) { write(t.movie, QByteArray(4096, 'x')); },
         " is not an MPEG-4 movie."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(movie);
        QDir(movie).removeRecursively();
        c.make(*this);
        const QByteArray before = contents(movie);
        const QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot);
        AccessWatch watch({outside, elsewhere});
        ASSERT_TRUE(watch.ok());
        for (const auto& [what, read] : readers) {
            SCOPED_TRACE(what);
            try {
                read(movie);
                ADD_FAILURE() << "it was read";
            } catch (const Error& e) {
                const QString said = e.description();
                EXPECT_TRUE(said.contains(QStringLiteral("the movie “") + movie + "”") ||
                            said.contains(QStringLiteral("The movie “") + movie + "”"))
                    << said.toStdString();
                EXPECT_TRUE(said.endsWith(c.says)) << said.toStdString();
            }
        }
        EXPECT_EQ(watch.events().join('\n').toStdString(), "")
            << "nothing outside the folder is touched";
        EXPECT_EQ(contents(movie), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                         QDir::NoDotAndDotDot),
                  files)
            << "nothing is left behind in the folder";
    }
}

// The names the finish writes under are its own: a link planted at the one
// a finish once used leads nowhere.
TEST_F(CraftedMovies, FinishingWritesNothingThroughALinkPlantedInTheFolder) {
    interruptedRecording(movie);
    const QString precious = outside + QStringLiteral("/precious.txt");
    write(precious, "keep me");
    ASSERT_TRUE(QFile::link(precious, movie + QStringLiteral(".finishing")));
    AccessWatch watch({outside, precious});
    ASSERT_TRUE(watch.ok());

    ffmpeg::completeInterruptedMovie(movie);

    EXPECT_EQ(watch.events().join('\n').toStdString(), "") << "nothing outside is touched";
    EXPECT_EQ(contents(precious), "keep me");
    EXPECT_FALSE(ffmpeg::isInterruptedMovie(movie));
    EXPECT_FALSE(MovieProbe::videoFrames(movie).empty());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(movie).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a working file is the user's alone";
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot),
              (QStringList{"Screen.mp4", "Screen.mp4.finishing"}));
}

} // namespace
