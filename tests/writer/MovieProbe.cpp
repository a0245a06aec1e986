#include "MovieProbe.h"

#include "platform/ffmpeg/FFmpegHandles.h"
#include "support/MovieDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <QFile>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace quillet::test {

namespace {

using Input = ffmpeg::InputFormatPtr;
using Packet = ffmpeg::PacketPtr;

// FFmpeg's name lookups return null for values they don't know, and a std::string must not be
// built from null.
std::string text(const char* s) {
    return s ? s : "";
}

// MP4 numbers are big-endian. The bytes are widened before the shift, since a high byte of 0x80 or
// more would overflow a signed int.
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A file that can't be opened gives an empty vector, and the box walks then find nothing.
std::vector<unsigned char> readAll(const QString& path) {
    std::ifstream f(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Walks boxes in [from, to), calling visit(type, start of payload, end).
template <typename Visit>
void boxes(const std::vector<unsigned char>& d, size_t from, size_t to, Visit visit) {
    size_t at = from;
    while (at + 8 <= to) {
        uint64_t size = be32(&d[at]);
        std::string type(reinterpret_cast<const char*>(&d[at + 4]), 4);
        size_t header = 8;
        // A size of 1 means that the real size follows the type as 64 bits, which moves the
        // payload to byte 16; a size of 0 means that the box runs to the end of the range.
        if (size == 1 && at + 16 <= to) {
            size = (uint64_t(be32(&d[at + 8])) << 32) | be32(&d[at + 12]);
            header = 16;
        } else if (size == 0) {
            size = to - at;
        }
        // A size smaller than its header would stall the walk, and one past the end belongs to a
        // box that was cut off. Either ends the walk, keeping the boxes visited so far.
        if (size < header || at + size > to) {
            break;
        }
        visit(type, at + header, at + static_cast<size_t>(size));
        at += static_cast<size_t>(size);
    }
}

} // namespace

// Takes the parameters from the stream headers first, then reads the whole file once to count
// packets, without decoding.
std::vector<ProbedStream> MovieProbe::streams(const QString& path) {
    Input in = openMovie(path);
    std::vector<ProbedStream> out;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream* s = in->streams[i];
        const AVCodecParameters* p = s->codecpar;
        ProbedStream ps;
        ps.index = static_cast<int>(i);
        ps.type = text(av_get_media_type_string(p->codec_type));
        ps.codec = text(avcodec_get_name(p->codec_id));
        ps.profile = text(avcodec_profile_name(p->codec_id, p->profile));
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            ps.pixelFormat = text(av_get_pix_fmt_name(static_cast<AVPixelFormat>(p->format)));
        }
        ps.colorSpace = text(av_color_space_name(p->color_space));
        ps.colorPrimaries = text(av_color_primaries_name(p->color_primaries));
        ps.colorTransfer = text(av_color_transfer_name(p->color_trc));
        ps.colorRange = text(av_color_range_name(p->color_range));
        ps.width = p->width;
        ps.height = p->height;
        ps.sampleRate = p->sample_rate;
        ps.channels = p->ch_layout.nb_channels;
        ps.isDefault = s->disposition & AV_DISPOSITION_DEFAULT;
        if (auto* t = av_dict_get(s->metadata, "handler_name", nullptr, 0)) {
            ps.handler = t->value;
        }
        out.push_back(ps);
    }
    Packet p(av_packet_alloc());
    // Packets since the last key packet, per stream, counting the key packet itself. Key packets
    // at 0 and 30 give an interval of 30, and the run after the last one counts too.
    std::vector<int64_t> sinceKey(out.size(), 0);
    while (av_read_frame(in.get(), p.get()) >= 0) {
        auto& s = out[static_cast<size_t>(p->stream_index)];
        ++s.packets;
        auto& since = sinceKey[static_cast<size_t>(p->stream_index)];
        if (p->flags & AV_PKT_FLAG_KEY) {
            ++s.keyPackets;
            since = 0;
        }
        ++since;
        s.longestKeyInterval = std::max(s.longestKeyInterval, since);
        av_packet_unref(p.get());
    }
    return out;
}

std::vector<DecodedFrame> MovieProbe::videoFrames(const QString& path) {
    Input in = openMovie(path);
    int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    std::vector<DecodedFrame> out;
    if (index < 0) {
        return out;
    }
    AVRational tb = in->streams[index]->time_base;
    decodeStream(*in, index, [&](const AVFrame& f) {
        DecodedFrame d;
        int64_t ts = f.best_effort_timestamp;
        d.time = ts == AV_NOPTS_VALUE ? -1 : ts * av_q2d(tb);
        double y = 0, u = 0, v = 0;
        int cx = f.width / 2 - 8, cy = f.height / 2 - 8;
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                y += f.data[0][(cy + j) * f.linesize[0] + cx + i];
                u += f.data[1][((cy + j) / 2) * f.linesize[1] + (cx + i) / 2];
                v += f.data[2][((cy + j) / 2) * f.linesize[2] + (cx + i) / 2];
            }
        }
        y = (y / 256 - 16) / 219;
        u = (u / 256 - 128) / 224;
        v = (v / 256 - 128) / 224;
        double r = y + 1.5748 * v;
        double g = y - 0.187324 * u - 0.468124 * v;
        double b = y + 1.8556 * u;
        auto clamp = [](double c) {
            return std::clamp(static_cast<int>(std::lround(c * 255)), 0, 255);
        };
        d.centre = QColor(clamp(r), clamp(g), clamp(b));
        d.keyFrame = f.key_frame != 0;
        out.push_back(d);
    });
    return out;
}

// Lays the decoded sound out by timestamp instead of joining the frames, so a gap stays as zeros
// and later sound keeps its place. The samples are read as planar float.
std::vector<float> MovieProbe::audio(const QString& path, int streamIndex, int* rate) {
    Input in = openMovie(path);
    std::vector<float> out;
    AVStream* s = in->streams[streamIndex];
    if (rate) {
        *rate = s->codecpar->sample_rate;
    }
    decodeStream(*in, streamIndex, [&](const AVFrame& f) {
        int64_t ts = f.best_effort_timestamp;
        int64_t at = ts == AV_NOPTS_VALUE
                         ? static_cast<int64_t>(out.size())
                         : av_rescale_q(ts, s->time_base, AVRational{1, f.sample_rate});
        // A frame that starts before time zero, such as encoder priming, is dropped whole.
        if (at < 0) {
            return;
        }
        int channels = f.ch_layout.nb_channels;
        // Only grows: a frame that overlaps earlier ones overwrites their samples and leaves the
        // length alone.
        if (static_cast<int64_t>(out.size()) < at + f.nb_samples) {
            out.resize(static_cast<size_t>(at + f.nb_samples), 0.0f);
        }
        for (int i = 0; i < f.nb_samples; ++i) {
            float sum = 0;
            for (int ch = 0; ch < channels; ++ch) {
                sum += reinterpret_cast<const float*>(f.extended_data[ch])[i];
            }
            // The channels are averaged, so a tone of 0.3 in both stays 0.3.
            out[static_cast<size_t>(at + i)] = sum / channels;
        }
    });
    return out;
}

double MovieProbe::duration(const QString& path) {
    Input in = openMovie(path);
    // FFmpeg counts the duration in microseconds; -1 stands for unknown.
    return in->duration == AV_NOPTS_VALUE ? -1.0 : in->duration / double(AV_TIME_BASE);
}

std::vector<std::string> MovieProbe::topLevelBoxes(const QString& path) {
    auto d = readAll(path);
    std::vector<std::string> out;
    boxes(d, 0, d.size(), [&](const std::string& type, size_t, size_t) { out.push_back(type); });
    return out;
}

std::vector<TrackHeader> MovieProbe::trackHeaders(const QString& path) {
    auto d = readAll(path);
    std::vector<TrackHeader> out;
    boxes(d, 0, d.size(), [&](const std::string& type, size_t from, size_t to) {
        if (type != "moov") {
            return;
        }
        // Each inner walk is bounded by the payload of the box around it, so a bad size can't lead
        // out of its parent.
        boxes(d, from, to, [&](const std::string& t, size_t f, size_t e) {
            if (t != "trak") {
                return;
            }
            boxes(d, f, e, [&](const std::string& h, size_t p, size_t) {
                if (h != "tkhd") {
                    return;
                }
                // Version 1 stores the times and the duration in 64 bits, which puts the alternate
                // group at byte 46 of the payload instead of 34.
                int version = d[p];
                uint32_t flags = (d[p + 1] << 16) | (d[p + 2] << 8) | d[p + 3];
                // version, flags, times, track id, reserved, duration, reserved(8), layer
                size_t group =
                    p + 4 + (version == 1 ? 8 + 8 + 4 + 4 + 8 : 4 + 4 + 4 + 4 + 4) + 8 + 2;
                TrackHeader th;
                th.enabled = flags & 1;
                th.alternateGroup = (d[group] << 8) | d[group + 1];
                out.push_back(th);
            });
        });
    });
    return out;
}

// x264 writes its settings as plain text into the stream, ahead of the first picture. Only the
// first video packet is searched, and the result is empty if the text isn't there.
std::string MovieProbe::encoderSettings(const QString& path) {
    Input in = openMovie(path);
    int index = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    Packet p(av_packet_alloc());
    while (av_read_frame(in.get(), p.get()) >= 0) {
        if (p->stream_index == index) {
            // Built with its length, because the packet is binary and contains zero bytes; the
            // settings text itself ends at one.
            std::string data(reinterpret_cast<const char*>(p->data), static_cast<size_t>(p->size));
            av_packet_unref(p.get());
            auto at = data.find("x264 - core");
            if (at == std::string::npos) {
                return {};
            }
            return data.substr(at, data.find('\0', at) - at);
        }
        av_packet_unref(p.get());
    }
    return {};
}

// The window is in seconds and is cut to the samples there are; an empty one gives 0. At 48 kHz,
// 0.5 to 1.5 s means samples 24000 to 71999.
double rms(const std::vector<float>& samples, int rate, double from, double to) {
    auto a = static_cast<size_t>(std::max(0.0, from * rate));
    auto b = std::min(samples.size(), static_cast<size_t>(std::max(0.0, to * rate)));
    if (b <= a) {
        return 0;
    }
    double sum = 0;
    for (size_t i = a; i < b; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return std::sqrt(sum / double(b - a));
}

double toneLevel(const std::vector<float>& samples, int rate, double from, double to,
                 double frequency) {
    auto a = static_cast<size_t>(std::max(0.0, from * rate));
    auto b = std::min(samples.size(), static_cast<size_t>(std::max(0.0, to * rate)));
    if (b <= a) {
        return 0;
    }
    // Correlates the window with a cosine and a sine of the wanted frequency, so the phase of the
    // tone doesn't matter.
    double w = 2 * M_PI * frequency / rate;
    double re = 0, im = 0;
    for (size_t i = a; i < b; ++i) {
        re += samples[i] * std::cos(w * double(i));
        im += samples[i] * std::sin(w * double(i));
    }
    // A sine of amplitude 0.3 correlates to about 0.15 per sample, hence the factor of 2. Other
    // frequencies largely cancel out over a long window.
    return 2 * std::hypot(re, im) / double(b - a);
}

} // namespace quillet::test
