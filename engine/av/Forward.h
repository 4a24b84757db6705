/*
 * Names engine/av's types so headers can refer to them without including their definitions.
 */
#pragma once

namespace engine::av {

class AudioClip;
class AudioClipRequest;
class AudioOutput;
class AudioSource;
class ByteSource;
class FormatInput;
class HttpRangeReader;
class MemoryByteSource;
class NullAudioOutput;
class PulseAudioOutput;
class StreamedByteSource;
class Texture;
class VideoDecoder;
class VideoPlayer;
struct DecodedAudio;
struct DecodedFrame;
struct VideoInfo;
// A scoped enum defaults to int, so its size is known here.
enum class AudioType;

}  // namespace engine::av
