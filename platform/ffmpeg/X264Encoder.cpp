#include "X264Encoder.h"

#include "FFmpegError.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <cstring>

extern "C" {
#include <x264.h>
}

namespace quillet::ffmpeg {

namespace {

Error encoderError() {
    return mediaError(
        QCoreApplication::translate("X264Encoder", "Could not open the video encoder"),
        AVERROR_EXTERNAL);
}

} // namespace

// The parts of the analysis the speeds change.
struct X264Encoder::Analysis {
    int meMethod = 0;
    int subpelRefine = 0;
    unsigned inter = 0;
    unsigned intra = 0;
    int transform8x8 = 0;
    float psyRd = 0;
    int deblocking = 0;

    static Analysis of(const x264_param_t& p) {
        return {p.analyse.i_me_method, p.analyse.i_subpel_refine, p.analyse.inter,
                p.analyse.intra,       p.analyse.b_transform_8x8, p.analyse.f_psy_rd,
                p.b_deblocking_filter};
    }
    // Speeds are what x264 lets an open encoder change
    // (x264_encoder_reconfig): the search, the partitions and the transform,
    // never the reference count, the look-ahead or the entropy coder, which
    // the parameter sets fix.
    Analysis atSpeed(int speed) const {
        Analysis a = *this;
        if (speed >= 1) {
            // superfast's motion search: about a quarter less time on screen
            // content.
            a.meMethod = X264_ME_DIA;
            a.subpelRefine = std::min(a.subpelRefine, 1);
        }
        if (speed >= 2) {
            a.inter = 0;
            a.transform8x8 = 0;
            a.psyRd = 0;
        }
        if (speed >= 3) {
            // ultrafast's analysis.
            a.intra = 0;
            a.deblocking = 0;
        }
        if (speed >= 4) {
            // A seventh less again, but for good: x264 cannot come back
            // from no sub-pixel search.
            a.subpelRefine = 0;
        }
        return a;
    }
    void applyTo(x264_param_t& p) const {
        p.analyse.i_me_method = meMethod;
        p.analyse.i_subpel_refine = subpelRefine;
        p.analyse.inter = inter;
        p.analyse.intra = intra;
        p.analyse.b_transform_8x8 = transform8x8;
        p.analyse.f_psy_rd = psyRd;
        p.b_deblocking_filter = deblocking;
    }
};

void X264Encoder::Close::operator()(x264_t* encoder) const {
    x264_encoder_close(encoder);
}

X264Encoder::X264Encoder(const X264Settings& s)
    : m_width(s.width)
    , m_height(s.height)
    , m_bitRate(s.bitRate)
    , m_packet(makePacket()) {
    x264_param_t p;
    if (!m_packet || x264_param_default_preset(&p, s.preset.c_str(),
                                               s.tune.empty() ? nullptr : s.tune.c_str()) < 0) {
        throw encoderError();
    }
    p.i_log_level = X264_LOG_NONE;
    p.i_csp = X264_CSP_I420;
    p.i_bitdepth = 8;
    p.i_width = s.width;
    p.i_height = s.height;
    p.i_fps_num = static_cast<uint32_t>(std::max(1, s.frameRate));
    p.i_fps_den = 1;
    p.i_timebase_num = static_cast<uint32_t>(s.timeBase.num);
    p.i_timebase_den = static_cast<uint32_t>(s.timeBase.den);
    p.rc.i_rc_method = X264_RC_ABR;
    p.rc.i_bitrate = static_cast<int>(std::max<int64_t>(1, s.bitRate / 1000));
    p.i_keyint_max = s.keyFrameInterval;
    // B-frames bought nothing on screen content in our measurements and cost
    // time; without them packets come out in capture order.
    p.i_bframe = 0;
    p.i_threads = s.threads;
    p.b_sliced_threads = s.slicedThreads ? 1 : 0;
    // What the converter writes: BT.709 in limited range, square pixels.
    p.vui.i_colorprim = 1;
    p.vui.i_transfer = 1;
    p.vui.i_colmatrix = 1;
    p.vui.b_fullrange = 0;
    p.vui.i_sar_width = 1;
    p.vui.i_sar_height = 1;
    // The parameter sets go in the track's description, once.
    p.b_repeat_headers = 0;
    p.b_annexb = 1;
    if (!s.lookAhead) {
        p.rc.b_mb_tree = 0;
    }
    p.analyse.b_mb_info = s.unchangedHints ? 1 : 0;
    // High profile plays in every current browser and player.
    if (x264_param_apply_profile(&p, "high") < 0) {
        throw encoderError();
    }
    m_encoder.reset(x264_encoder_open(&p));
    if (!m_encoder) {
        throw encoderError();
    }
    x264_encoder_parameters(m_encoder.get(), &p);
    m_preset = std::make_unique<const Analysis>(Analysis::of(p));
    x264_nal_t* nals = nullptr;
    int count = 0;
    if (x264_encoder_headers(m_encoder.get(), &nals, &count) < 0) {
        throw encoderError();
    }
    for (int i = 0; i < count; ++i) {
        const x264_nal_t& nal = nals[i];
        auto& into = nal.i_type == NAL_SEI ? m_note : m_parameterSets;
        into.insert(into.end(), nal.p_payload, nal.p_payload + nal.i_payload);
    }
}

X264Encoder::~X264Encoder() = default;

CodecParametersPtr X264Encoder::describe() const {
    CodecParametersPtr p(avcodec_parameters_alloc());
    if (!p) {
        throw mediaError(
            QCoreApplication::translate("X264Encoder", "Could not add a recording track"),
            AVERROR(ENOMEM));
    }
    p->codec_type = AVMEDIA_TYPE_VIDEO;
    p->codec_id = AV_CODEC_ID_H264;
    p->format = AV_PIX_FMT_YUV420P;
    p->width = m_width;
    p->height = m_height;
    p->bit_rate = m_bitRate;
    p->sample_aspect_ratio = AVRational{1, 1};
    p->field_order = AV_FIELD_PROGRESSIVE;
    p->color_range = AVCOL_RANGE_MPEG;
    p->color_primaries = AVCOL_PRI_BT709;
    p->color_trc = AVCOL_TRC_BT709;
    p->color_space = AVCOL_SPC_BT709;
    p->profile = FF_PROFILE_H264_HIGH;
    // 00 00 00 01, the NAL header, profile, constraints, level.
    if (m_parameterSets.size() > 7) {
        p->level = m_parameterSets[7];
    }
    p->extradata =
        static_cast<uint8_t*>(av_mallocz(m_parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!p->extradata) {
        throw mediaError(
            QCoreApplication::translate("X264Encoder", "Could not add a recording track"),
            AVERROR(ENOMEM));
    }
    std::memcpy(p->extradata, m_parameterSets.data(), m_parameterSets.size());
    p->extradata_size = static_cast<int>(m_parameterSets.size());
    return p;
}

bool X264Encoder::encode(Picture picture, const PacketSink& sink) {
    x264_picture_t in;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    for (int i = 0; i < 3; ++i) {
        in.img.plane[i] = const_cast<uint8_t*>(picture.planes[i]);
        in.img.i_stride[i] = picture.strides[i];
    }
    in.i_pts = picture.pts;
    in.i_type = picture.keyFrame ? X264_TYPE_KEYFRAME : X264_TYPE_AUTO;
    const size_t macroblocks =
        static_cast<size_t>(macroblockColumns()) * static_cast<size_t>(macroblockRows());
    // x264 keeps both until it encodes the picture, and frees them then.
    if (picture.quantiserOffset != 0) {
        auto* offsets = new float[macroblocks];
        std::fill(offsets, offsets + macroblocks, picture.quantiserOffset);
        in.prop.quant_offsets = offsets;
        in.prop.quant_offsets_free = [](void* p) { delete[] static_cast<float*>(p); };
    }
    if (picture.unchanged.size() == macroblocks) {
        // x264 frees what it is given once the picture is encoded, while
        // sliced threads may still be deblocking it and reading the flags:
        // they stay ours until the encoder cannot be using them any more.
        auto info = std::make_unique<uint8_t[]>(macroblocks);
        for (size_t i = 0; i < macroblocks; ++i) {
            info[i] = picture.unchanged[i] ? X264_MBINFO_CONSTANT : 0;
        }
        in.prop.mb_info = info.get();
        m_hints.push_back(std::move(info));
        const size_t kept =
            static_cast<size_t>(std::max(0, x264_encoder_maximum_delayed_frames(m_encoder.get()))) +
            4;
        while (m_hints.size() > kept) {
            m_hints.pop_front();
        }
    }
    x264_picture_t out;
    x264_nal_t* nals = nullptr;
    int count = 0;
    const int bytes = x264_encoder_encode(m_encoder.get(), &nals, &count, &in, &out);
    if (bytes < 0) {
        return false;
    }
    return bytes == 0 || handOut(bytes, nals, &out, sink);
}

bool X264Encoder::flush(const PacketSink& sink) {
    while (x264_encoder_delayed_frames(m_encoder.get()) > 0) {
        x264_picture_t out;
        x264_nal_t* nals = nullptr;
        int count = 0;
        const int bytes = x264_encoder_encode(m_encoder.get(), &nals, &count, nullptr, &out);
        if (bytes < 0) {
            return false;
        }
        if (bytes > 0 && !handOut(bytes, nals, &out, sink)) {
            return false;
        }
    }
    return true;
}

bool X264Encoder::handOut(int bytes, const void* nalList, const void* picture,
                          const PacketSink& sink) {
    const auto* nals = static_cast<const x264_nal_t*>(nalList);
    const auto* out = static_cast<const x264_picture_t*>(picture);
    const int note = static_cast<int>(m_note.size());
    av_packet_unref(m_packet.get());
    if (av_new_packet(m_packet.get(), bytes + note) < 0) {
        return false;
    }
    // x264 hands the whole picture in one piece of memory.
    std::memcpy(m_packet->data, m_note.data(), m_note.size());
    std::memcpy(m_packet->data + note, nals[0].p_payload, static_cast<size_t>(bytes));
    m_note.clear();
    m_packet->pts = out->i_pts;
    m_packet->dts = out->i_dts;
    if (out->b_keyframe) {
        m_packet->flags |= AV_PKT_FLAG_KEY;
    }
    sink(*m_packet);
    av_packet_unref(m_packet.get());
    return true;
}

int X264Encoder::delayed() const {
    return x264_encoder_delayed_frames(m_encoder.get());
}

bool X264Encoder::setSpeed(int speed) {
    speed = std::clamp(speed, 0, fastestSpeed());
    if (speed == m_speed) {
        return true;
    }
    if (m_speed == fastestSpeed()) {
        return false;
    }
    x264_param_t p;
    x264_encoder_parameters(m_encoder.get(), &p);
    m_preset->atSpeed(speed).applyTo(p);
    if (x264_encoder_reconfig(m_encoder.get(), &p) == 0) {
        m_speed = speed;
    }
    return true;
}

} // namespace quillet::ffmpeg
