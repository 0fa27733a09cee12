// The hand-written models under tests/models load as the server loads them, with neither errors nor
// warnings. A model whose file name begins with "old_syntax_" is read in the old syntax.
#include "support/checked_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Ardun::testing {
namespace {

// The tests run in their own source folder.
const std::filesystem::path corpusFolder = "../../models";

std::vector<std::filesystem::path> corpusModels() {
    std::vector<std::filesystem::path> models;
    for (const auto& entry : std::filesystem::directory_iterator(corpusFolder)) {
        if (entry.path().extension() == ".xml") models.push_back(entry.path());
    }
    std::sort(models.begin(), models.end());
    return models;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ModelCorpus, EveryModelLoadsWithoutErrorsOrWarnings) {
    const std::vector<std::filesystem::path> models = corpusModels();
    EXPECT_GE(models.size(), 12u);
    for (const std::filesystem::path& model : models) {
        const bool newSyntax = model.filename().string().rfind("old_syntax_", 0) != 0;
        CheckedDocument checked(readFile(model), newSyntax);
        EXPECT_EQ(0, checked.result) << model;
        EXPECT_EQ(std::vector<Finding>{}, checked.errors()) << model;
        EXPECT_EQ(std::vector<Finding>{}, checked.warnings()) << model;
        EXPECT_FALSE(checked.system.getTemplates().empty()) << model;
    }
}

}  // namespace
}  // namespace Ardun::testing
