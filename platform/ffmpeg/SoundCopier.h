#pragma once

#include "FFmpegHandles.h"
#include "MovieInput.h"
#include "capture/MediaComposition.h"

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quillet::ffmpeg {

class MovieMuxer;

// Copies the sound of the composition's audio tracks packet by packet: each
// packet of a segment's source range, at its place on the time line. The
// export's scheduling thread only.
class SoundCopier {
public:
    // Opens the source files; throws when one cannot be read.
    explicit SoundCopier(const MediaComposition& composition);

    // Adds one output track per composition track that plays sound, in
    // composition order, from its first source's track.
    void addStreams(MovieMuxer& muxer);
    // At most how many packets the output tracks get over `duration`.
    int64_t expectedPackets(MediaTime duration) const;
    // Writes every packet that plays before `until` (every one, without it).
    void copy(std::optional<MediaTime> until);

private:
    struct Use {
        const CompositionTrack* track;
        CompositionSegment segment;
        size_t file;
        int stream = -1;
    };
    struct File {
        QString path;
        MovieInput format;
        int streams = 0;
        std::map<int, int> used;
        PacketPtr pending;
        bool ended = false;
    };

    size_t fileFor(const QString& path);
    const AVStream* sourceStream(Use& use);
    void place(File& file, const AVPacket& packet, const AVStream* from);

    std::vector<Use> m_uses;
    std::vector<File> m_files;
    MovieMuxer* m_muxer = nullptr;
};

} // namespace quillet::ffmpeg
