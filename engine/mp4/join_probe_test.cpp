// Joined files as Debian's ffmpeg sees them (native only): for each kind of
// stream the servers send, the joined file holds the inputs' streams with
// their frame counts, start times and packets, decodes without a word from
// ffmpeg, and has its moov before its media data.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mp4/files.h"
#include "engine/mp4/test_media.h"

namespace {

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and error
};

// Runs a command line made of fixed text and the tests' own paths.
CommandResult RunCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

struct StreamFacts {
    std::string codec, tag, start, frames;
};

// What ffprobe says of a file's streams, in order (it decodes them to count frames).
std::vector<StreamFacts> Probe(const std::string& path)
{
    const CommandResult probe = RunCommand(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_name,codec_tag_string,nb_read_frames,start_time -of compact " +
        Quoted(path));
    EXPECT_EQ(probe.status, 0) << probe.output;
    std::vector<StreamFacts> streams;
    std::istringstream lines(probe.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("stream|", 0) != 0) continue;
        StreamFacts facts;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '|')) {
            const size_t equals = field.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = field.substr(0, equals), value = field.substr(equals + 1);
            if (key == "codec_name") facts.codec = value;
            if (key == "codec_tag_string") facts.tag = value;
            if (key == "start_time") facts.start = value;
            if (key == "nb_read_frames") facts.frames = value;
        }
        streams.push_back(facts);
    }
    return streams;
}

// One stream's packets as "size md5 time", the time counted from the first
// packet's presentation time: the same packets in the same order at the same
// distances.
std::vector<std::string> Packets(const std::string& path, int stream)
{
    const CommandResult framemd5 = RunCommand("ffmpeg -v error -i " + Quoted(path) +
                                              " -map 0:" + std::to_string(stream) + " -c copy -f framemd5 -");
    EXPECT_EQ(framemd5.status, 0) << framemd5.output;
    std::vector<std::string> packets;
    std::istringstream lines(framemd5.output);
    std::string line;
    long long first = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        // stream, dts, pts, duration, size, hash
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, ',')) fields.push_back(part.substr(part.find_first_not_of(' ')));
        if (fields.size() != 6) {
            ADD_FAILURE() << "an unexpected framemd5 line: " << line;
            break;
        }
        const long long pts = std::stoll(fields[2]);
        if (packets.empty()) first = pts;
        packets.push_back(fields[4] + " " + fields[5] + " " + std::to_string(pts - first));
    }
    return packets;
}

struct JoinCase {
    const char* name;
    const char* video;
    const char* audio;                 // null: a silent video
    const char* tag;                   // the video's sample entry in the joined file
    const char* videoStart = nullptr;  // null: the input's
};

TEST(JoinedFiles, PlayAsTheirInputs)
{
    const std::vector<JoinCase> cases = {
        {"avc", "avc.m4s", "aac.m4s", "avc1"},
        {"hevc", "hevc.m4s", "aac.m4s", "hvc1"},  // its parameter sets are all in the hvcC
        {"hevc-inband", "hevc-inband.m4s", "short-aac.m4s", "hev1"},
        {"av1", "av1.m4s", "aac.m4s", "av01"},
        {"silent", "avc.m4s", nullptr, "avc1"},
        {"late", "late.m4s", "aac.m4s", "avc1"},
        {"short", "short.m4s", "short-aac.m4s", "avc1"},  // the layout test's reference
        // ffmpeg's fragment reader moves a stream with negative composition
        // offsets later by the largest of them; the first frame's own time is 0.
        {"negative-cts", "negative-cts.m4s", "short-aac.m4s", "avc1", "0.000000"},
    };
    char folderTemplate[] = "/tmp/vantrel-mp4-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    std::map<std::string, std::vector<StreamFacts>> inputFacts;
    std::map<std::string, std::vector<std::string>> inputPackets;
    for (const JoinCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string out = folder + "/" + test.name + ".mp4";
        std::vector<std::string> inputs = {MediaPath(test.video)};
        if (test.audio) inputs.push_back(MediaPath(test.audio));

        std::string error;
        auto video = OpenFileSource(inputs[0], &error);
        auto audio = test.audio ? OpenFileSource(inputs[1], &error) : nullptr;
        auto sink = CreateFileSink(out, &error);
        ASSERT_TRUE(video && sink && (audio || !test.audio)) << error;
        const JoinResult joined = JoinDashStreams(*video, audio.get(), *sink);
        ASSERT_TRUE(joined) << JoinErrorName(joined.error) << ": " << joined.detail;
        ASSERT_TRUE(sink->Close()) << sink->LastError();

        std::ifstream file(out, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(TopLevelTypes(bytes), (std::vector<std::string>{"ftyp", "moov", "mdat"}));

        const std::vector<StreamFacts> streams = Probe(out);
        ASSERT_EQ(streams.size(), inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(inputs[i]);
            if (!inputFacts.count(inputs[i])) {
                inputFacts[inputs[i]] = Probe(inputs[i]);
                inputPackets[inputs[i]] = Packets(inputs[i], 0);
            }
            ASSERT_EQ(inputFacts[inputs[i]].size(), 1u);
            const StreamFacts& expected = inputFacts[inputs[i]][0];
            EXPECT_EQ(streams[i].codec, expected.codec);
            EXPECT_EQ(streams[i].frames, expected.frames);
            EXPECT_EQ(streams[i].start, i == 0 && test.videoStart ? test.videoStart : expected.start);
            EXPECT_TRUE(Packets(out, static_cast<int>(i)) == inputPackets[inputs[i]]) << "the packets differ";
        }
        EXPECT_EQ(streams[0].tag, test.tag);

        const CommandResult decode = RunCommand("ffmpeg -v error -i " + Quoted(out) + " -f null -");
        EXPECT_EQ(decode.status, 0);
        EXPECT_EQ(decode.output, "");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
