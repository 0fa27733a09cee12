// The benchmark models under bench/models load as the server loads them, with neither errors nor
// warnings, for every size the benchmarks use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/checked_document.h"

namespace Ardun::testing {
namespace {

// The tests run in their own source folder.
const std::filesystem::path benchModels = "../../../bench/models";

std::string withSize(const std::filesystem::path& path, int size) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string model = text.str();
    const std::string declaration = "const int N = 4;";
    const size_t at = model.find(declaration);
    EXPECT_NE(at, std::string::npos) << path;
    if (at != std::string::npos)
        model.replace(at, declaration.size(), "const int N = " + std::to_string(size) + ";");
    return model;
}

TEST(BenchModels, EveryModelLoadsWithoutErrorsOrWarningsForEverySize) {
    for (const char* name : {"fischer.xml", "csma_cd.xml", "train_gate.xml"})
        for (int size : {2, 4, 8, 16}) {
            CheckedDocument checked(withSize(benchModels / name, size), true);
            EXPECT_EQ(0, checked.result) << name << " " << size;
            EXPECT_EQ(std::vector<Finding>{}, checked.errors()) << name << " " << size;
            EXPECT_EQ(std::vector<Finding>{}, checked.warnings()) << name << " " << size;
        }
}

}  // namespace
}  // namespace Ardun::testing
