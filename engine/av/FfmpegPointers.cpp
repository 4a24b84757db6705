/*
 * Releases FFmpeg objects held by the owning pointers, each overload calling the library's
 * matching free function.
 */
#include "engine/av/FfmpegPointers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine::av {

void FfmpegDeleter::operator()(AVCodecContext* context) const {
    // FFmpeg frees through the pointer's address and nulls it, here only the local copy.
    avcodec_free_context(&context);
}

void FfmpegDeleter::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}

void FfmpegDeleter::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}

void FfmpegDeleter::operator()(SwrContext* context) const {
    swr_free(&context);
}

void FfmpegDeleter::operator()(SwsContext* context) const {
    sws_freeContext(context);
}

}  // namespace engine::av
