#pragma once
// Reader and writer of the configuration file "Pelmora/pelm.cfg".
#include <filesystem>

class DOSLogic;

class PelmoraConfig {
public:
    // `supportDir` stands for Application Support; the file lives in its "Pelmora" folder.
    explicit PelmoraConfig(std::filesystem::path supportDir);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path filePath() const { return folder_ / "pelm.cfg"; }

    void load(DOSLogic& logic);
    bool save(const DOSLogic& logic);

private:
    std::filesystem::path folder_;
};
