/*
 * Decodes the first audio stream of a file into blocks of interleaved float samples. `open` must
 * succeed first: it opens the container under whitelists, picks the stream and sets up the codec.
 * Each `readNextBlock` then takes a frame from the codec, feeding it packets from the container
 * until one comes out, and converts it into a buffer that the returned block points into. At the
 * end of the file the codec is drained of the frames it still holds. The FFmpeg objects, the
 * progress flags and the last error live in `Impl`, without a lock.
 */
#include "audio/files/FfmpegAudioDecoder.h"

#include "audio/files/AudioFileChecks.h"

// FFmpeg's headers are plain C and declare no C linkage for C++ themselves; without this the
// linker would look for mangled names.
extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace qo::audio
{
namespace
{
    // Container demuxers that carry audio. Anything else the probe detects
    // (images, playlists, concat lists, network manifests) is refused before
    // it can open further files.
    constexpr const char* audioDemuxers = "mov,mp4,m4a,3gp,3g2,mj2,aac,mp3,ogg,flac,wav,w64,aiff,caf,matroska,webm,asf,"
                                          "amr,ac3,eac3,dts,dtshd,ape,wv,tta,mpc,mpc8,au,voc,oma,xwma,dsf,loas,truehd,"
                                          "mlp,shn,tak";

    juce::String describeError (int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror (code, text, sizeof (text));
        return juce::String (code) + " (" + juce::String (text) + ")";
    }

    // Every audio decoder FFmpeg was built with, comma-separated: the probe
    // and our own decoder may open these and nothing else (no video or image
    // decoders run on an untrusted file).
    //
    // Built once and deliberately never destroyed: a decode still running on
    // a pool thread while statics are torn down at exit may read it.
    const std::string& audioDecoderWhitelist()
    {
        static const std::string& names = *new std::string (
            []
            {
                std::string joined;
                // The iterator's cursor: it must start as null and is advanced by each
                // `av_codec_iterate` call.
                void* state = nullptr;

                while (const AVCodec* codec = av_codec_iterate (&state))
                {
                    if (codec->type != AVMEDIA_TYPE_AUDIO || ! av_codec_is_decoder (codec))
                        continue;

                    if (! joined.empty())
                        joined += ',';

                    joined += codec->name;
                }

                return joined;
            }());

        return names;
    }

    // The log level is global to the process, so this affects every use of FFmpeg in it, not only
    // this decoder.
    void quietenLibraryLogging()
    {
        // FFmpeg writes every complaint about damaged input, and every refusal
        // of a container outside the whitelist, to stderr; our callers report
        // failures themselves, so only fatal conditions are worth seeing there.
        static std::once_flag once;
        std::call_once (once, [] { av_log_set_level (AV_LOG_FATAL); });
    }

    // Writes the frame as interleaved floats, whatever its sample format and layout; false for a
    // format not listed below. The caller makes sure that there is at least one channel.
    bool convertFrameToFloat (const AVFrame& frame, std::vector<float>& interleaved)
    {
        const auto format = static_cast<AVSampleFormat> (frame.format);
        const int channels = frame.ch_layout.nb_channels;
        const int frames = frame.nb_samples;
        const bool planar = av_sample_fmt_is_planar (format) != 0;

        // Resizing keeps the vector's capacity, so blocks of similar size reuse the same memory.
        interleaved.resize (static_cast<size_t> (frames) * static_cast<size_t> (channels));

        // `typeTag` only carries the sample type into the lambda; its value is never read.
        const auto convert = [&] (auto sampleToFloat, auto typeTag)
        {
            using SampleType = decltype (typeTag);

            for (int channel = 0; channel < channels; ++channel)
            {
                // Planar frames have one array per channel, packed ones a single interleaved
                // array. For frame 3 of channel 1 in stereo, packed reads index 3 * 2 + 1 = 7 of
                // array 0 and planar reads index 3 of array 1; both land in `interleaved[7]`.
                // `extended_data` is used because `data` has room for only eight planes.
                const auto* source = reinterpret_cast<const SampleType*> (frame.extended_data[planar ? channel : 0]);
                const int stride = planar ? 1 : channels;
                const int offset = planar ? 0 : channel;

                for (int i = 0; i < frames; ++i)
                {
                    const auto index = static_cast<size_t> (i) * static_cast<size_t> (channels);
                    interleaved[index + static_cast<size_t> (channel)] = sampleToFloat (source[i * stride + offset]);
                }
            }
        };

        // Maps a planar format to its packed twin, so one branch per sample type serves both
        // layouts.
        const auto packed = av_get_packed_sample_fmt (format);

        // Integer samples are divided by half their range, so the lowest value becomes -1.0.
        // Unsigned bytes are centred on 128 first: 0 gives -1.0, 128 gives 0.0 and 255 gives 127 /
        // 128, about 0.992.
        if (packed == AV_SAMPLE_FMT_U8)
            convert ([] (std::uint8_t x) { return static_cast<float> ((static_cast<int> (x) - 128) / 128.0); },
                     std::uint8_t{});
        else if (packed == AV_SAMPLE_FMT_S16)
            convert ([] (std::int16_t x) { return static_cast<float> (x / 32768.0); }, std::int16_t{});
        else if (packed == AV_SAMPLE_FMT_S32)
            convert ([] (std::int32_t x) { return static_cast<float> (x / 2147483648.0); }, std::int32_t{});
        else if (packed == AV_SAMPLE_FMT_S64)
            convert ([] (std::int64_t x)
                     { return static_cast<float> (static_cast<double> (x) / 9223372036854775808.0); },
                     std::int64_t{});
        else if (packed == AV_SAMPLE_FMT_FLT)
            convert ([] (float x) { return x; }, float{});
        else if (packed == AV_SAMPLE_FMT_DBL)
            convert ([] (double x) { return static_cast<float> (x); }, double{});
        else
            return false;

        return true;
    }
} // namespace

struct FfmpegAudioDecoder::Impl
{
    // These calls accept pointers that are still null, so a decoder whose `open` stopped halfway
    // is cleaned up the same way.
    ~Impl()
    {
        av_frame_free (&frame);
        av_packet_free (&packet);
        avcodec_free_context (&codec);
        avformat_close_input (&format);
    }

    bool fail (const juce::String& text)
    {
        error = text;
        return false;
    }

    // Unlike `fail`, this is final: with `failed` set, every later read returns `failed` at once
    // and the error text stays.
    ReadResult failRead (const juce::String& text)
    {
        error = text;
        failed = true;
        return ReadResult::failed;
    }

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    // Set once the container has no more packets and the codec was told so; from then on the codec
    // only gives out what it still holds.
    bool draining = false;
    bool finished = false;
    bool failed = false;
    // The samples of the last block returned; the next decoded frame overwrites them, so a caller
    // must use or copy a block before reading on.
    std::vector<float> samples;
    juce::String error;
};

FfmpegAudioDecoder::FfmpegAudioDecoder()
    : impl (std::make_unique<Impl>())
{
}

FfmpegAudioDecoder::~FfmpegAudioDecoder() = default;

bool FfmpegAudioDecoder::open (const juce::File& file, const char* containers)
{
    auto& d = *impl;

    // `avformat_open_input` resets the pointer to null when it fails, so `open` can be tried again
    // after that. A failure further down leaves it set, and another `open` ends here.
    if (d.format != nullptr)
        return d.fail ("FFmpeg decoder is already open");

    quietenLibraryLogging();

    if (! isRegularFile (file))
        return d.fail ("FFmpeg input is not a file");

    AVDictionary* options = nullptr;
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    av_dict_set (&options, "format_whitelist", containers != nullptr ? containers : audioDemuxers, 0);
    av_dict_set (&options, "codec_whitelist", audioDecoderWhitelist().c_str(), 0);

    // The explicit "file:" prefix keeps any character of the path from being
    // read as another protocol's URL.
    const auto url = "file:" + file.getFullPathName().toStdString();
    const int opened = avformat_open_input (&d.format, url.c_str(), nullptr, &options);
    // The call above leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free (&options);

    if (opened < 0)
        return d.fail ("FFmpeg open input failed err=" + describeError (opened));

    // Some containers reveal their stream parameters only in the packets. Those read here are
    // buffered and still delivered by `av_read_frame`, so no audio is lost.
    if (const int found = avformat_find_stream_info (d.format, nullptr); found < 0)
        return d.fail ("FFmpeg stream info failed err=" + describeError (found));

    for (unsigned int i = 0; i < d.format->nb_streams; ++i)
    {
        auto* stream = d.format->streams[i];

        // The first audio stream wins. With cover art as stream 0 and audio as streams 1 and 2,
        // stream 1 is kept and the others are marked so that the demuxer may drop their packets.
        if (d.streamIndex < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            d.streamIndex = static_cast<int> (i);
        else
            stream->discard = AVDISCARD_ALL;
    }

    if (d.streamIndex < 0)
        return d.fail ("FFmpeg found no audio stream");

    const auto* parameters = d.format->streams[d.streamIndex]->codecpar;
    const AVCodec* decoder = avcodec_find_decoder (parameters->codec_id);

    if (decoder == nullptr || decoder->type != AVMEDIA_TYPE_AUDIO)
        return d.fail ("FFmpeg has no audio decoder for the stream");

    d.codec = avcodec_alloc_context3 (decoder);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();

    if (d.codec == nullptr || d.packet == nullptr || d.frame == nullptr)
        return d.fail ("FFmpeg decoder allocation failed");

    if (const int copied = avcodec_parameters_to_context (d.codec, parameters); copied < 0)
        return d.fail ("FFmpeg decoder setup failed err=" + describeError (copied));

    AVDictionary* codecOptions = nullptr;
    // This codec context is separate from the ones the container probe used, so the whitelist has
    // to be given again.
    av_dict_set (&codecOptions, "codec_whitelist", audioDecoderWhitelist().c_str(), 0);
    av_dict_set (&codecOptions, "threads", "1", 0);
    const int codecOpened = avcodec_open2 (d.codec, decoder, &codecOptions);
    av_dict_free (&codecOptions);

    if (codecOpened < 0)
        return d.fail ("FFmpeg decoder open failed err=" + describeError (codecOpened));

    // Clears what an earlier failed `open` may have left.
    d.error = {};
    return true;
}

// Asks the codec for a frame before feeding it, since one packet may yield several frames or none.
// A new packet is read only when the codec answers `EAGAIN`, meaning it needs more input.
FfmpegAudioDecoder::ReadResult FfmpegAudioDecoder::readNextBlock (Block& block)
{
    auto& d = *impl;
    block = {};

    if (d.failed)
        return ReadResult::failed;

    if (d.codec == nullptr)
        return d.failRead ("FFmpeg decoder is not open");

    while (! d.finished)
    {
        const int received = avcodec_receive_frame (d.codec, d.frame);

        if (received == 0)
        {
            const int channels = d.frame->ch_layout.nb_channels;
            const int rate = d.frame->sample_rate;
            const bool converted = channels > 0 && rate > 0 && convertFrameToFloat (*d.frame, d.samples);
            // The channel count, rate and frame count are copied out before `av_frame_unref`,
            // which resets the frame's fields.
            const int frames = d.frame->nb_samples;
            av_frame_unref (d.frame);

            if (channels < 1 || rate < 1)
                return d.failRead ("FFmpeg decoded audio format is missing channels/sampleRate");

            if (! converted)
                return d.failRead ("FFmpeg decoded audio sample format is not supported");

            // An empty frame is passed over, so a returned block holds at least one frame.
            if (frames < 1)
                continue;

            block.samples = d.samples.data();
            block.numFrames = frames;
            block.numChannels = channels;
            block.sampleRate = rate;
            return ReadResult::block;
        }

        // While draining, no input is left to give, so `EAGAIN` counts as the end as well;
        // otherwise the loop would go on asking for packets.
        if (received == AVERROR_EOF || (received == AVERROR (EAGAIN) && d.draining))
        {
            d.finished = true;
            break;
        }

        if (received != AVERROR (EAGAIN))
            return d.failRead ("FFmpeg decode failed err=" + describeError (received));

        const int read = av_read_frame (d.format, d.packet);

        // A read error with the file at its end counts as a normal end, so a truncated file still
        // gives the audio before the cut.
        if (read == AVERROR_EOF || (read < 0 && d.format->pb != nullptr && avio_feof (d.format->pb)))
        {
            // A null packet starts draining; the loop goes on to collect the frames the codec had
            // held back.
            avcodec_send_packet (d.codec, nullptr);
            d.draining = true;
            continue;
        }

        if (read < 0)
            return d.failRead ("FFmpeg read failed err=" + describeError (read));

        if (d.packet->stream_index != d.streamIndex)
        {
            av_packet_unref (d.packet);
            continue;
        }

        const int sent = avcodec_send_packet (d.codec, d.packet);
        // The codec takes its own reference to the data it needs, so the packet can be released
        // whatever `sent` says.
        av_packet_unref (d.packet);

        // A damaged packet is skipped, as players do: the decoder resyncs on
        // the next one and the rest of the file still decodes.
        if (sent < 0 && sent != AVERROR (EAGAIN) && sent != AVERROR_INVALIDDATA)
            return d.failRead ("FFmpeg decode failed err=" + describeError (sent));
    }

    // `finished` stays set, so further calls come straight here.
    return ReadResult::endOfStream;
}

const juce::String& FfmpegAudioDecoder::getError() const noexcept
{
    return impl->error;
}

// The getters report the codec context's values, or 0 before it exists. Each block carries the
// channel count and rate of its own frame, which may differ if the stream changes midway.
int FfmpegAudioDecoder::getNumChannels() const noexcept
{
    return impl->codec != nullptr ? impl->codec->ch_layout.nb_channels : 0;
}

int FfmpegAudioDecoder::getSampleRate() const noexcept
{
    return impl->codec != nullptr ? impl->codec->sample_rate : 0;
}

int FfmpegAudioDecoder::getBitsPerRawSample() const noexcept
{
    // FFmpeg leaves this at 0 when the depth is unknown; a negative value is reported as 0 too.
    return impl->codec != nullptr ? std::max (0, impl->codec->bits_per_raw_sample) : 0;
}

} // namespace qo::audio
