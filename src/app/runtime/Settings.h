#pragma once
// The settings file (TOML): leaderboard service, advertising identifiers, credits, accessibility.
// A missing key takes its default, an unknown key is warned about, a malformed file is an error
// that names the line, a value out of its range is warned about by key and takes its default.
// Codes are never logged or shown.
#include <filesystem>
#include <optional>
#include <string>

struct Settings {
    struct Leaderboard {
        std::string baseUrl = "http://127.0.0.1:8787/lb/";
        std::string secureBaseUrl = "https://127.0.0.1:8788/lb/";
        bool useSecure = false;
        std::string publicCode;
        std::string privateCode;
        std::string caFile;
        // The verified board's address; "" derives it from the base address in use.
        std::string verifiedUrl;
    } leaderboard;
    struct Ads {
        std::string appId;
        std::string bannerId;
        std::string rewardedId;
        std::string bannerTestId;
        std::string rewardedTestId;
        double videoSeconds = 5;
    } ads;
    struct Credits {
        std::string email;
        std::string musicLink;
    } credits;
    struct Accessibility {
        // A symbol on each bonus pickup and an outline on the dark one; off keeps the colours alone.
        bool pickupSymbols = false;
    } accessibility;

    // The range ads.video_seconds must lie in.
    static constexpr double kMinVideoSeconds = 1;
    static constexpr double kMaxVideoSeconds = 300;

    // Reads the file (a regular file, never waited on); on error returns nothing and fills `error` with a message
    // naming the line.
    static std::optional<Settings> Load(const std::filesystem::path& file, std::string& error);
    static Settings FromString(const std::string& text, std::string& error, bool& ok);
    static std::filesystem::path DefaultPath();
};
