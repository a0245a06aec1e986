#pragma once

#include "base/SerialQueue.h"
#include "base/Task.h"
#include "recorder/FinishPrompt.h"

#include <QElapsedTimer>
#include <QImage>
#include <QQuickView>
#include <QTimer>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quillet {

// "Finish recording": the movie as it will be saved, played with its sound,
// trimmed, and saved as MP4, WebM or GIF through the file dialog. Main
// thread; pictures are decoded on a queue of its own and the size estimates
// on another, both joined when it goes.
class FinishWindow : public QQuickView {
    Q_OBJECT
    Q_PROPERTY(double duration READ duration CONSTANT)
    Q_PROPERTY(double frameDuration READ frameDuration CONSTANT)
    Q_PROPERTY(int frameCount READ frameCount CONSTANT)
    Q_PROPERTY(int movieWidth READ movieWidth CONSTANT)
    Q_PROPERTY(int movieHeight READ movieHeight CONSTANT)
    Q_PROPERTY(int thumbnailCount READ thumbnailCount CONSTANT)
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(double trimStart READ trimStart NOTIFY trimChanged)
    Q_PROPERTY(double trimEnd READ trimEnd NOTIFY trimChanged)
    Q_PROPERTY(int format READ fileFormat WRITE setFileFormat NOTIFY choiceChanged)
    Q_PROPERTY(int gifFramesPerSecond READ gifFramesPerSecond WRITE setGifFramesPerSecond NOTIFY
                   choiceChanged)
    Q_PROPERTY(int gifWidth READ gifWidth WRITE setGifWidth NOTIFY choiceChanged)
    Q_PROPERTY(QString estimate READ estimate NOTIFY estimateChanged)
    Q_PROPERTY(int pictureSerial READ pictureSerial NOTIFY pictureChanged)
    Q_PROPERTY(int thumbnailSerial READ thumbnailSerial NOTIFY thumbnailsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(bool showClicks READ showClicks WRITE setShowClicks NOTIFY choiceChanged)
    Q_PROPERTY(bool showKeys READ showKeys WRITE setShowKeys NOTIFY choiceChanged)
    Q_PROPERTY(bool zoomToClicks READ zoomToClicks WRITE setZoomToClicks NOTIFY choiceChanged)
    Q_PROPERTY(bool hasInput READ hasInput NOTIFY inputChanged)
    Q_PROPERTY(bool clicksAvailable READ clicksAvailable NOTIFY inputChanged)
    Q_PROPERTY(bool zoomAvailable READ zoomAvailable NOTIFY inputChanged)
    Q_PROPERTY(QString inputNote READ inputNote NOTIFY inputChanged)

public:
    // Throws Error when the movie cannot be read.
    explicit FinishWindow(FinishRequest request);
    ~FinishWindow() override;

    // Shows it on the recorded monitor and waits for the answer: the file
    // and the choice, or none for "Keep for later".
    Task<std::optional<FinishAnswer>> run();
    // The prompt the recorder asks, with the option deciding whether it is used.
    static FinishPrompt prompt();

    double duration() const { return m_duration; }
    double frameDuration() const { return 1.0 / m_fps; }
    int frameCount() const { return m_frameCount; }
    int movieWidth() const { return m_movieSize.width(); }
    int movieHeight() const { return m_movieSize.height(); }
    int thumbnailCount() const { return thumbnails; }
    double position() const;
    bool playing() const { return m_playing; }
    double trimStart() const { return double(m_firstFrame) / m_fps; }
    double trimEnd() const;
    int fileFormat() const { return int(m_choice.format); }
    void setFileFormat(int format);
    int gifFramesPerSecond() const { return m_choice.gifFramesPerSecond; }
    void setGifFramesPerSecond(int fps);
    int gifWidth() const { return m_choice.gifWidth; }
    void setGifWidth(int width);
    QString estimate() const { return m_estimate; }
    int pictureSerial() const { return m_pictureSerial; }
    int thumbnailSerial() const { return m_thumbnailSerial; }
    bool saving() const { return m_saving; }
    // The switches as the user left them, remembered between recordings;
    // what is drawn is also what the recording's input allows.
    bool showClicks() const { return m_showClicks; }
    void setShowClicks(bool on);
    bool showKeys() const { return m_showKeys; }
    void setShowKeys(bool on);
    bool zoomToClicks() const { return m_zoomToClicks; }
    void setZoomToClicks(bool on);
    // The recording's Input.json was asked to be read (the switches show).
    bool hasInput() const { return !m_request.input.isEmpty(); }
    // It was read, and the desktop told its clicks and keys.
    bool clicksAvailable() const { return m_clicksAvailable; }
    // It was read, with clicks or the pointer's positions to follow.
    bool zoomAvailable() const { return m_zoomAvailable; }
    // Why the switches that are off cannot be used; empty when all can.
    QString inputNote() const { return m_inputNote; }

    // What the image provider hands the view.
    QImage picture() const;
    QImage thumbnail(int index) const;

    Q_INVOKABLE void togglePlaying();
    // Moves the playhead to the frame shown at `seconds`.
    Q_INVOKABLE void seek(double seconds);
    // By a whole frame, forwards or back.
    Q_INVOKABLE void step(int frames);
    Q_INVOKABLE void setTrimStart(double seconds);
    Q_INVOKABLE void setTrimEnd(double seconds);
    // [ and ]: the kept part starts or ends with the frame at the playhead.
    Q_INVOKABLE void trimStartHere();
    Q_INVOKABLE void trimEndHere();
    // "Save…": the file dialog, then the answer.
    Q_INVOKABLE void save();
    // "Keep for later".
    Q_INVOKABLE void keep();
    // "1:04.5".
    Q_INVOKABLE QString timeText(double seconds) const;

    static constexpr int thumbnails = 10;

signals:
    void positionChanged();
    void playingChanged();
    void trimChanged();
    void choiceChanged();
    void estimateChanged();
    void pictureChanged();
    void thumbnailsChanged();
    void savingChanged();
    void inputChanged();
    void done();

protected:
    bool event(QEvent* event) override;

private:
    Task<void> askForFile();
    void finish(std::optional<FinishAnswer> answer);
    int frameAt(double seconds) const;
    void showFrame(int frame);
    void tick();
    void updateEstimate();
    FinishChoice currentChoice() const;
    void setPlaying(bool playing);
    // The input as read off the main thread: what it allows, and its plan.
    struct InputRead;
    void readInput();
    void inputRead(const InputRead& read);
    void setSwitch(bool& field, const QString& key, bool on);
    // The preview draws what the choice asks for, from the current picture on.
    void applyOverlays();

    FinishRequest m_request;
    double m_duration = 0;
    int m_fps = 30;
    int m_frameCount = 1;
    QSize m_movieSize;
    FinishChoice m_choice;
    int m_firstFrame = 0;
    // One past the last kept frame.
    int m_endFrame = 1;
    int m_frame = 0;
    bool m_playing = false;
    QElapsedTimer m_clock;
    int m_playedFrom = 0;
    QTimer m_ticker;
    QString m_estimate;
    int m_pictureSerial = 0;
    int m_thumbnailSerial = 0;
    bool m_saving = false;
    std::optional<FinishAnswer> m_answer;
    bool m_done = false;
    bool m_showClicks = false;
    bool m_showKeys = false;
    bool m_zoomToClicks = false;
    bool m_clicksAvailable = false;
    bool m_zoomAvailable = false;
    QString m_inputNote;
    InputOverlays m_overlays;

    // Shared with the queues' jobs, which may end after a change is asked.
    struct Shared {
        mutable std::mutex mutex;
        QImage picture;
        std::vector<QImage> thumbnails;
        uint64_t wantedFrame = 0;
        uint64_t wantedEstimate = 0;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::shared_ptr<MoviePreview> m_preview;
    std::shared_ptr<FinishedMovie> m_estimating;
    std::unique_ptr<MovieSound> m_sound;
    bool m_pictureBusy = false;
    std::optional<int> m_pendingFrame;
    SerialQueue m_pictures{"Finish window pictures"};
    SerialQueue m_estimates{"Finish window estimates"};
};

} // namespace quillet
