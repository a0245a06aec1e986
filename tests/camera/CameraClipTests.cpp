// Camera clips through the real session, writer and files, read back by
// decoding them: the synthetic camera numbers its pictures, so every clip
// can be checked for lost, repeated and mistimed pictures.
#include "ClipEvents.h"
#include "ClipReader.h"
#include "SyntheticSession.h"
#include "base/HostClock.h"
#include "platform/ffmpeg/CameraClipFile.h"
#include "platform/v4l2/CameraInput.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

extern "C" {
#include <libavutil/pixdesc.h>
}
#include <unistd.h>

using namespace quillet;
using namespace quillet::test;

namespace {

// The session's clips from this mode are expected at 960x540, so pictures are scaled down on their
// way into the file.
const v4l2::SyntheticCameraMode k720p{QSize(1280, 720), 30};
// Seconds per picture at 30 pictures a second. expectContinuous measures against it, so a clip
// checked there must come from a camera running at that rate.
constexpr double kFrame = 1.0 / 30;

// The fresh UUID gives each call its own name, so several clips can share one directory. Nothing
// is created here, which lets a test check that a path stayed without a file.
QString clipPath(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("Camera-") +
                        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                        QStringLiteral(".mov"));
}

void expectContinuous(const Clip& clip) {
    ASSERT_FALSE(clip.frames.empty());
    EXPECT_NEAR(clip.frames.front().time, 0.0, 1e-4);
    for (size_t i = 1; i < clip.frames.size(); ++i) {
        EXPECT_EQ(clip.frames[i].counter, clip.frames[0].counter + int(i)) << "picture " << i;
        EXPECT_NEAR(clip.frames[i].time - clip.frames[i - 1].time, kFrame, 0.02) << "picture " << i;
    }
}

// The preview log sees the same numbered pictures as the clips do. That lets a picture read back
// from a file be traced to the moment it was taken.
TEST(CameraClips, TwoClipsFromOneSessionEachStartAtTheirFirstPicture) {
    QTemporaryDir dir;
    auto session = syntheticSession(k720p);
    auto previews = std::make_shared<PreviewLog>();
    session->setPreviewOutput(previews);
    session->startRunning();
    ASSERT_TRUE(session->isRunning());
    auto output = session->makeClipOutput();
    ASSERT_TRUE(output);

    // Starts below any picture number so that the first take passes, then holds the last number of
    // the clip before. The second clip must begin with a later picture.
    int lastCounter = -1;
    for (int take = 0; take < 2; ++take) {
        SCOPED_TRACE(take);
        auto events = std::make_shared<ClipEvents>();
        const QString path = clipPath(dir);
        output->startRecording(path, events);
        EXPECT_TRUE(output->isRecording());
        const std::optional<double> began = events->waitForBegin();
        ASSERT_TRUE(began);
        // About 1.5 seconds of pictures, then a gap before the next clip.
        ASSERT_TRUE(previews->waitForPictures(45));
        // Read before the stop request, because the clip should last until the moment of asking
        // and not until the writer is done.
        const double stoppedAt = HostClock::now();
        output->stopRecording();
        const std::optional<CameraClipEnd> end = events->waitForEnd();
        ASSERT_TRUE(end);
        // The message is evaluated only when the check fails, which is when there is an error to
        // dereference.
        EXPECT_FALSE(end->error) << qPrintable(end->error->description());
        EXPECT_TRUE(end->fileComplete);
        EXPECT_FALSE(output->isRecording());
        EXPECT_EQ(events->begins(), 1);
        EXPECT_EQ(events->finishes(), 1);

        const Clip clip = readClip(path);
        EXPECT_EQ(clip.codec, "h264");
        EXPECT_EQ(clip.width, 960);
        EXPECT_EQ(clip.height, 540);
        expectContinuous(clip);
        // Its start is its first picture, taken when "began" said.
        const std::optional<double> firstTaken = previews->takenAt(clip.frames.front().counter);
        ASSERT_TRUE(firstTaken);
        EXPECT_NEAR(*firstTaken, *began, 1e-6);
        // The length runs from the first picture to the stop, give or take one picture. The time
        // between startRecording and the first picture does not count.
        EXPECT_NEAR(clip.duration, stoppedAt - *began, kFrame);
        EXPECT_GT(clip.frames.front().counter, lastCounter);
        lastCounter = clip.frames.back().counter;
        ASSERT_TRUE(previews->waitForPictures(10));
    }
    session->stopRunning();
    EXPECT_FALSE(session->isRunning());
}

TEST(CameraClips, ACameraThatStopsMidClipEndsItWithAnErrorAndKeepsItsPictures) {
    QTemporaryDir dir;
    // A source that runs out after a second and a half, as an unplugged
    // camera does: reads start failing.
    v4l2::V4L2CameraSession session(v4l2::syntheticCameraDevice(k720p), [] {
        // The realtime filter paces the source. Without it the 1.5 seconds of pictures would be
        // delivered as fast as they are read.
        return v4l2::CameraSource{
            "lavfi", "testsrc2=size=640x360:rate=30:duration=1.5,realtime,format=yuyv422", {}};
    });
    session.startRunning();
    auto output = session.makeClipOutput();
    auto events = std::make_shared<ClipEvents>();
    const QString path = clipPath(dir);
    output->startRecording(path, events);
    // Nobody calls stopRecording here: the failing reads alone must end the clip.
    const std::optional<CameraClipEnd> end = events->waitForEnd();
    ASSERT_TRUE(end);
    ASSERT_TRUE(end->error);
    EXPECT_TRUE(isCameraError(*end->error, CameraErrorCode::disconnected));
    // An error and a complete file go together here: the error tells why the clip ended, the flag
    // that what was recorded can be used.
    EXPECT_TRUE(end->fileComplete);
    EXPECT_FALSE(session.isRunning());
    const Clip clip = readClip(path);
    EXPECT_GE(clip.frames.size(), 30u);
    // The source makes 1.5 x 30 = 45 pictures in all. The lower bound of 30 leaves room for those
    // that pass before the clip takes its first.
    EXPECT_LE(clip.frames.size(), 45u);

    // A clip on the stopped camera gets no picture and leaves no file.
    auto second = std::make_shared<ClipEvents>();
    const QString secondPath = clipPath(dir);
    output->startRecording(secondPath, second);
    output->stopRecording();
    const std::optional<CameraClipEnd> none = second->waitForEnd();
    ASSERT_TRUE(none && none->error);
    EXPECT_TRUE(isCameraError(*none->error, CameraErrorCode::noPicture));
    EXPECT_FALSE(none->fileComplete);
    // A clip begins with its first picture, so one without pictures reports an end but no
    // beginning.
    EXPECT_EQ(second->begins(), 0);
    EXPECT_FALSE(QFile::exists(secondPath));

    // The session starts again.
    session.startRunning();
    EXPECT_TRUE(session.isRunning());
    session.stopRunning();
}

TEST(CameraClips, AClipThatCannotBeCreatedSaysWhy) {
    QTemporaryDir dir;
    auto session = syntheticSession({QSize(320, 180), 30});
    session->startRunning();
    auto output = session->makeClipOutput();
    auto events = std::make_shared<ClipEvents>();
    // The directory "missing" is never made, so the file cannot be created. The failure arrives as
    // the clip's end event, without a call to stopRecording.
    output->startRecording(dir.filePath(QStringLiteral("missing/Camera.mov")), events);
    const std::optional<CameraClipEnd> end = events->waitForEnd();
    ASSERT_TRUE(end && end->error);
    EXPECT_TRUE(end->error->description().startsWith(QStringLiteral("Could not create")))
        << qPrintable(end->error->description());
    EXPECT_FALSE(end->fileComplete);
    EXPECT_EQ(events->begins(), 0);
    EXPECT_FALSE(output->isRecording());
}

// Compressed pictures from a device go into the clip as they came. The
// synthetic camera's pictures are compressed here as an MJPEG or H.264
// camera would send them.
struct CompressedCase {
    // The encoder's name in FFmpeg, which can differ from the codec's: libx264 writes h264. The
    // test also compares it with "mjpeg" to choose what to expect.
    const char* encoder;
    // Used both for the camera's graph and for the encoder, so decoded pictures go in without
    // conversion.
    AVPixelFormat format;
    const char* expectedCodec;
};

class StoredClips : public ::testing::TestWithParam<CompressedCase> {};

// The test plays the device: it reads raw pictures, encodes them and hands the packets straight to
// the clip file, with no session between.
TEST_P(StoredClips, KeepTheDevicesPacketsAndStartAtAPictureThatDecodes) {
    const CompressedCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = clipPath(dir);
    v4l2::CameraInput input({"lavfi",
                             v4l2::syntheticCameraGraph({QSize(640, 360), 30}) +
                                 ",format=" + av_get_pix_fmt_name(c.format),
                             {}});
    v4l2::CameraDecoder decoder(input.parameters());
    const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
    ASSERT_TRUE(codec);
    ffmpeg::CodecContextPtr encoder(avcodec_alloc_context3(codec));
    encoder->width = 640;
    encoder->height = 360;
    encoder->pix_fmt = c.format;
    encoder->time_base = AVRational{1, 30};
    // Key frames are expected at pictures 0, 10, 20, 30 and 40.
    encoder->gop_size = 10;
    encoder->max_b_frames = 0;
    // The loop below never drains the encoder. A packet held back for B-frames or by other threads
    // would be missing from the file, so both sources of delay are turned off.
    encoder->thread_count = 1;
    ffmpeg::Dictionary options;
    // The MJPEG encoder has no such option. avcodec_open2 leaves unknown entries in the dictionary
    // and does not fail.
    options.set("preset", "ultrafast");
    ASSERT_GE(avcodec_open2(encoder.get(), codec, options.address()), 0);
    auto stream = std::make_shared<ffmpeg::CameraStreamInfo>();
    stream->parameters.reset(avcodec_parameters_alloc());
    avcodec_parameters_from_context(stream->parameters.get(), encoder.get());
    stream->frameRate = AVRational{30, 1};

    ffmpeg::CameraClipFile file(path, {});
    std::vector<int> sizes;
    ffmpeg::PacketPtr raw = ffmpeg::makePacket();
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    // The host time of picture 0. Later times are computed from it in exact steps, so the speed of
    // this loop does not affect the clip's timing.
    const double start = HostClock::now();
    // Starts three pictures into a group, so an H.264 clip must wait for
    // its next key frame.
    for (int n = 0; n < 43;) {
        // No picture is ready, so the loop tries again without advancing n, which counts only
        // pictures encoded.
        if (input.read(raw.get()) == v4l2::CameraInput::Read::notYet) {
            continue;
        }
        ffmpeg::FramePtr frame = decoder.decode(*raw, 0);
        av_packet_unref(raw.get());
        ASSERT_TRUE(frame);
        // In the 1/30 time base the timestamp is the picture's index, which the cut at 3 and the
        // host times rely on.
        frame->pts = n;
        // The raw pictures come marked as key frames; the encoder chooses.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        ASSERT_GE(avcodec_send_frame(encoder.get(), frame.get()), 0);
        while (avcodec_receive_packet(encoder.get(), packet.get()) >= 0) {
            if (packet->pts >= 3) {
                ffmpeg::CameraSample sample;
                sample.stream = stream;
                sample.hostTime = start + double(packet->pts) * kFrame;
                // Moves the packet away, so its timestamp has to be read before this.
                sample.packet = ffmpeg::sharePacket(std::move(packet));
                // Only sizes of accepted packets are kept. H.264 pictures 3 to 9 precede a key
                // frame and are turned away, so sizes[0] belongs to the file's first packet.
                if (file.write(sample)) {
                    sizes.push_back(sample.packet->size);
                }
            }
            // The old packet was given to the sample, and the next receive, like the reading back
            // below, needs one to fill.
            packet = ffmpeg::makePacket();
        }
        ++n;
    }
    // Picture 42 is the last; ending at 43 gives it a full picture's length.
    file.finish(start + 43 * kFrame);

    const Clip clip = readClip(path);
    EXPECT_EQ(clip.codec, c.expectedCodec);
    expectContinuous(clip);
    EXPECT_EQ(clip.frames.size(), sizes.size());
    EXPECT_EQ(clip.frames.front().counter, std::string(c.encoder) == "mjpeg" ? 3 : 10);
    // MJPEG starts at picture 3 and lasts 40/30 = 1.333 s; H.264 starts at 10 and lasts 33/30 =
    // 1.1 s.
    EXPECT_NEAR(clip.duration, (43 - clip.frames.front().counter) * kFrame, 1e-3);
    // The stored packets are the device's, byte for byte in size.
    AVFormatContext* raw_in = nullptr;
    ASSERT_GE(avformat_open_input(&raw_in, QFile::encodeName(path).constData(), nullptr, nullptr),
              0);
    ffmpeg::InputFormatPtr in(raw_in);
    size_t i = 0;
    while (av_read_frame(in.get(), packet.get()) >= 0) {
        // H.264 is left out because a MOV file stores length prefixes in place of start codes,
        // which can change a packet's size. The index check keeps surplus packets from reading
        // past the list; the count after the loop reports them.
        if (i < sizes.size() && std::string(c.encoder) == "mjpeg") {
            EXPECT_EQ(packet->size, sizes[i]) << i;
        }
        ++i;
        av_packet_unref(packet.get());
    }
    EXPECT_EQ(i, sizes.size());
}

// Tests are named after the codec because GoogleTest does not accept characters such as a hyphen
// in these names.
INSTANTIATE_TEST_SUITE_P(Formats, StoredClips,
                         ::testing::Values(CompressedCase{"mjpeg", AV_PIX_FMT_YUVJ422P, "mjpeg"},
                                           CompressedCase{"libx264", AV_PIX_FMT_YUV420P, "h264"}),
                         [](const auto& info) { return std::string(info.param.expectedCodec); });

// Reads the helper's progress until it has recorded `seconds`.
double recordInHelper(QProcess& helper, const QString& path, double seconds) {
    helper.start(QStringLiteral(CAMERA_CLIP_HELPER), {QStringLiteral("record"), path});
    if (!helper.waitForStarted()) {
        // Zero is below what the caller asks for, so a helper that did not start fails its check.
        return 0;
    }
    double last = 0;
    QByteArray pending;
    // Also ends when the helper exits or stays silent for ten seconds; the result is then less
    // than `seconds`. The helper is left running for the caller to deal with.
    while (last < seconds && helper.waitForReadyRead(10000)) {
        // Output can arrive cut inside a line. If "1.2" comes first and "5\n" later, only the
        // joined 1.25 is parsed.
        pending += helper.readAllStandardOutput();
        int newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            bool ok = false;
            const double value = pending.left(newline).toDouble(&ok);
            if (ok) {
                last = value;
            }
            pending.remove(0, newline + 1);
        }
    }
    return last;
}

TEST(CameraClips, AKilledRecordingPlaysUpToItsLastSecond) {
    QTemporaryDir dir;
    const QString path = clipPath(dir);
    QProcess helper;
    const double recorded = recordInHelper(helper, path, 3.0);
    ASSERT_GE(recorded, 3.0) << helper.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the helper gets no chance to finish its file. Waiting makes
    // sure it is gone before the file is read.
    helper.waitForFinished();

    const Clip clip = readClip(path);
    EXPECT_EQ(clip.codec, "h264");
    expectContinuous(clip);
    // With 3.0 s reported, the last picture must lie at 2.0 s or later.
    EXPECT_GE(clip.frames.back().time, recorded - 1.0);
}

TEST(CameraDevices, ADeviceThatCannotBeOpenedGetsTheRightWords) {
    QTemporaryDir dir;
    const QString notADevice = dir.filePath(QStringLiteral("video7"));
    QFile file(notADevice);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString refused = dir.filePath(QStringLiteral("video8"));
    // Copied while the original is still readable; the modes that tell the two files apart are set
    // afterwards.
    QFile::copy(notADevice, refused);
    ASSERT_EQ(::chmod(QFile::encodeName(notADevice).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(refused).constData(), 0), 0);
    // QTemporaryDir gives access to its owner only. Without this, another user could not reach any
    // file inside, and every case would look like a refusal.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);

    auto opened = [](const QString& node) {
        QProcess helper;
        QString program = QStringLiteral(CAMERA_CLIP_HELPER);
        QStringList arguments{QStringLiteral("open"), node};
        // Root opens anything: the refusal is tried as nobody.
        if (::geteuid() == 0) {
            arguments =
                QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                            QStringLiteral("--clear-groups"), program} +
                arguments;
            // Changed only after the helper's path has gone into the arguments; the other way
            // round, setpriv would be told to run itself.
            program = QStringLiteral("setpriv");
        }
        helper.start(program, arguments);
        helper.waitForFinished();
        return QString::fromUtf8(helper.readAllStandardOutput()).trimmed();
    };
    struct Case {
        QString node;
        const char* words;
    } cases[] = {
        {dir.filePath(QStringLiteral("video9")), "No camera is connected."},
        {notADevice, "Camera is unavailable."},
        {refused, "Camera permission was denied."},
    };
    // video9 is never created, video7 can be opened but is an empty ordinary file, and video8
    // grants nobody access.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(opened(c.node), QString::fromUtf8(c.words));
    }
}

} // namespace
