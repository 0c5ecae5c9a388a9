// The joiner as a command: joins a video stream file and, when given, an
// audio stream file into one MP4, for the joining benchmark.
//   mp4_join <out.mp4> <video.m4s> [audio.m4s]
#include <cstdio>
#include <memory>

#include "engine/mp4/files.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: mp4_join <out.mp4> <video.m4s> [audio.m4s]\n");
        return 2;
    }
    std::string error;
    std::unique_ptr<ByteSource> video = OpenFileSource(argv[2], &error);
    std::unique_ptr<ByteSource> audio = argc == 4 ? OpenFileSource(argv[3], &error) : nullptr;
    if (!video || (argc == 4 && !audio)) {
        std::fprintf(stderr, "mp4_join: cannot open an input: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<FileSink> out = CreateFileSink(argv[1], &error);
    if (!out) {
        std::fprintf(stderr, "mp4_join: cannot create %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const JoinResult joined = JoinDashStreams(*video, audio.get(), *out);
    if (!out->Close() && joined) {
        std::fprintf(stderr, "mp4_join: %s\n", out->LastError().c_str());
        return 1;
    }
    if (!joined) {
        std::fprintf(stderr, "mp4_join: %s: %s\n", JoinErrorName(joined.error), joined.detail.c_str());
        return 1;
    }
    return 0;
}
