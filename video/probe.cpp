// The quality probe's portable half: where its files are, and which labels its text holds.
#include "video/probe.h"

#include "text/text.h"

std::string ProbeFolderPath(std::string_view runDir) { return std::string(runDir) + "\\cmd"; }

std::string ProbeBatchPath(std::string_view runDir)
{
    return std::string(runDir) + "\\" + kProbeBatchRelativePath;
}

std::string ProbeOutputPath(std::string_view runDir) { return std::string(runDir) + "\\cmd\\site.ini"; }

QualitiesFound ApplyQualities(std::string_view probeText)
{
    QualitiesFound found{};
    for (size_t row = 0; row < kQualities.size(); ++row)
        found[row] = TextFind(probeText, kQualities[row].label) != -1;
    return found;
}
