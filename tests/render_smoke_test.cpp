// The windowed game drawn for real: the binary runs a script with --screenshot on SDL's offscreen
// driver (Mesa's software renderer; Xvfb when that fails) and the PNG is read back. The checks
// are about what a player sees: the board's dark checker exactly inside its on-screen square,
// bright cubes in the cells the dump reports, the ball, the HUD's text, the menu over the board.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::array<int, 3> At(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    int Luma(int x, int y) const {
        const auto c = At(x, y);
        return (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000;
    }
    // A point of the 1080 x 1920 reference space (origin bottom-left) in image pixels.
    int X(float refX) const { return static_cast<int>(refX / 1080.0f * static_cast<float>(w)); }
    int Y(float refY) const { return static_cast<int>((1920.0f - refY) / 1920.0f * static_cast<float>(h)); }
};

struct GameRun {
    int status = -1;
    std::string out, err;
    Picture picture;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class RenderSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("rollguard-render-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        // No leaderboard on port 9: requests fail at once and the HUD shows its loading text.
        std::ofstream(dir_ / "settings.toml") << "[leaderboard]\nbase_url = \"http://127.0.0.1:9/lb/\"\n";
        std::ofstream(dir_ / "prefs.json") << R"({"NoEsLaPrimeraPartida":1})";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the windowed game; false when no way of drawing works here (the caller skips).
    bool RunGame(const std::string& mode, const std::string& script, GameRun& run) {
        std::ofstream(dir_ / "script.txt") << script;
        const fs::path png = dir_ / "shot.png";
        const std::string args = std::string(ROLLGUARD_BIN) + " --seed 7 --lang en --mode " + mode + " --settings " +
                                 (dir_ / "settings.toml").string() + " --prefs " + (dir_ / "prefs.json").string() +
                                 " --script " + (dir_ / "script.txt").string() + " --screenshot " + png.string() +
                                 " >" + (dir_ / "out.txt").string() + " 2>" + (dir_ / "err.txt").string();
        // Mesa and LLVM keep allocations for the life of the process; that is not ours to report.
        const std::string vars = "MESA_SHADER_CACHE_DISABLE=true SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
        const std::string attempts[] = {
            "env -u DISPLAY -u WAYLAND_DISPLAY " + vars + "SDL_VIDEODRIVER=offscreen " + args,
            std::system("command -v xvfb-run >/dev/null 2>&1") == 0
                ? "xvfb-run -a -s '-screen 0 1280x1024x24' env " + vars + "SDL_VIDEODRIVER=x11 " + args
                : "",
        };
        for (const std::string& command : attempts) {
            if (command.empty()) continue;
            fs::remove(png);
            const int status = std::system(command.c_str());
            run.out = Slurp(dir_ / "out.txt");
            run.err = Slurp(dir_ / "err.txt");
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (run.status == 2 && run.err.find("cannot open a window") != std::string::npos) continue;
            int n = 0;
            unsigned char* data = stbi_load(png.string().c_str(), &run.picture.w, &run.picture.h, &n, 4);
            if (data) {
                run.picture.rgba.assign(data, data + static_cast<size_t>(run.picture.w) * run.picture.h * 4);
                stbi_image_free(data);
            }
            return true;
        }
        return false;
    }

    static nlohmann::json LastDump(const std::string& out) {
        std::istringstream in(out);
        nlohmann::json last;
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] == '{') last = nlohmann::json::parse(line, nullptr, false);
        return last;
    }

    fs::path dir_;
};

// Board cell (c, r) in reference pixels: the board square is 1000 px wide, centred on the screen.
constexpr float kBoardX = 40, kBoardY = 460, kCell = 100;
float CellX(float c) { return kBoardX + (c + 0.5f) * kCell; }
float CellY(float r) { return kBoardY + (r + 0.5f) * kCell; }

TEST_F(RenderSmoke, GameViewShowsBoardCubesBallAndHud) {
    // Cubes in three cells that no mirror or turn of the board maps onto one another; the dump
    // comes last, so it describes the picture.
    GameRun run;
    if (!RunGame("joc", "frames 20\ntap-cell 1 1\ntap-cell 7 8\ntap-cell 2 6\nframes 3\ndump\n", run))
        GTEST_SKIP() << "no way to draw here: the offscreen video driver failed and xvfb-run is missing";
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture& p = run.picture;
    ASSERT_EQ(p.w, 540) << "the screenshot is the default 540 x 960 window";
    ASSERT_EQ(p.h, 960);
    const nlohmann::json dump = LastDump(run.out);
    ASSERT_TRUE(dump.is_object()) << run.out;

    // Occupied cells: cubes, and the cells touched by balls and pickups.
    bool busy[10][10] = {};
    auto mark = [&](float x, float z, float radius) {
        for (int c = 0; c < 10; ++c)
            for (int r = 0; r < 10; ++r)
                if (std::abs(c - 4.5f - x) < 0.5f + radius && std::abs(r - 4.5f - z) < 0.5f + radius) busy[c][r] = true;
    };
    int cubesSeen = 0;
    for (const auto& cube : dump["cubes"]) {
        const float x = cube["x"], y = cube["y"], z = cube["z"];
        mark(x, z, 0.05f);
        if (std::abs(y - 0.5f) > 0.01f) continue;
        const float c = x + 4.5f, r = z + 4.5f;
        // A cube seen from above is a bright square filling its cell, its rim a little darker.
        EXPECT_GT(p.Luma(p.X(CellX(c)), p.Y(CellY(r))), 200) << "cube at cell " << c << "," << r;
        EXPECT_GT(p.Luma(p.X(CellX(c) + 30), p.Y(CellY(r) - 30)), 180) << "cube at cell " << c << "," << r;
        ++cubesSeen;
    }
    EXPECT_GE(cubesSeen, 2) << "the taps placed cubes: " << dump["cubes"].dump();
    for (const auto& ball : dump["balls"]) {
        mark(ball["x"], ball["z"], 0.3f);
        // The ball: a light sphere over the dark board.
        EXPECT_GT(p.Luma(p.X(CellX(float(ball["x"]) + 4.5f) - 0), p.Y(CellY(float(ball["z"]) + 4.5f))), 120)
            << ball.dump();
    }
    for (const auto& pickup : dump["pickups"]) mark(pickup["x"], pickup["z"], 0.3f);

    // Free cells show the board's two dark tones, alternating like a chessboard.
    int dark = 0, free = 0, checkerPairs = 0, differingPairs = 0;
    for (int c = 0; c < 10; ++c)
        for (int r = 0; r < 10; ++r) {
            if (busy[c][r]) continue;
            ++free;
            const int l = p.Luma(p.X(CellX(float(c)) + 25), p.Y(CellY(float(r)) + 25));
            if (l < 90) ++dark;
            if (c + 1 < 10 && !busy[c + 1][r]) {
                ++checkerPairs;
                const int next = p.Luma(p.X(CellX(float(c + 1)) + 25), p.Y(CellY(float(r)) + 25));
                if (std::abs(next - l) >= 4) ++differingPairs;
            }
        }
    EXPECT_GE(free, 60);
    EXPECT_GE(dark, free * 9 / 10) << "free cells that are dark";
    EXPECT_GE(differingPairs, checkerPairs * 8 / 10) << "neighbouring cells differ in tone";

    // The board fills exactly its square: just inside each edge is board, just outside is not.
    int insideDark = 0, outsideDark = 0, samples = 0;
    for (int k = 0; k < 10; ++k) {
        if (busy[0][k] || busy[9][k] || busy[k][0] || busy[k][9]) continue;
        const float along = kBoardY + (float(k) + 0.5f) * kCell, acrossX = kBoardX + (float(k) + 0.5f) * kCell;
        const int in[4] = {p.Luma(p.X(kBoardX + 6), p.Y(along)), p.Luma(p.X(kBoardX + 994), p.Y(along)),
                           p.Luma(p.X(acrossX), p.Y(kBoardY + 6)), p.Luma(p.X(acrossX), p.Y(kBoardY + 994))};
        const int out[4] = {p.Luma(p.X(kBoardX - 8), p.Y(along)), p.Luma(p.X(kBoardX + 1008), p.Y(along)),
                            p.Luma(p.X(acrossX), p.Y(kBoardY - 8)), p.Luma(p.X(acrossX), p.Y(kBoardY + 1008))};
        for (int i = 0; i < 4; ++i) {
            insideDark += in[i] < 90;
            outsideDark += out[i] < 50;
        }
        samples += 4;
    }
    ASSERT_GT(samples, 0);
    EXPECT_EQ(insideDark, samples);
    EXPECT_LE(outsideDark, samples / 8);

    // The HUD: light text in the top band (time, speed) and next to the cube bar at the bottom.
    auto lightPixels = [&](float y0, float y1) {
        int n = 0;
        for (int y = p.Y(y1); y < p.Y(y0); ++y)
            for (int x = 0; x < p.w; ++x) n += p.Luma(x, y) > 215;
        return n;
    };
    EXPECT_GT(lightPixels(1500, 1920), 300) << "text in the top band";
    EXPECT_GT(lightPixels(150, 460), 100) << "text in the bottom band";
}

// Seen from the game camera, a stack's height shows: a higher top is lighter, its dark rim wider,
// and it looks larger (the camera's slight perspective), so the three cells differ at a glance.
TEST_F(RenderSmoke, OneTwoAndThreeHighStacksLookDifferentFromAbove) {
    GameRun run;
    const std::string script =
        "frames 20\ntap-cell 2 2\ntap-cell 5 2\ntap-cell 5 2\ntap-cell 8 2\ntap-cell 8 2\ntap-cell 8 2\nframes "
        "40\ndump\n";
    if (!RunGame("joc", script, run))
        GTEST_SKIP() << "no way to draw here: the offscreen video driver failed and xvfb-run is missing";
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture& p = run.picture;
    const nlohmann::json dump = LastDump(run.out);
    ASSERT_TRUE(dump.is_object()) << run.out;
    // The rules' side: the three stacks stand as tapped.
    int height[10] = {};
    for (const auto& cube : dump["cubes"])
        if (std::abs(float(cube["z"]) + 2.5f) < 0.01f) ++height[static_cast<int>(std::lround(float(cube["x"]) + 4.5f))];
    ASSERT_EQ(height[2], 1) << dump["cubes"].dump();
    ASSERT_EQ(height[5], 2);
    ASSERT_EQ(height[8], 3);

    struct Cell {
        int centre;              // luma at the top's centre
        std::vector<int> patch;  // the cell's pixels, luma, on a 5 px grid
    };
    auto look = [&](int c) {
        Cell cell{};
        const int x = p.X(CellX(float(c))), y = p.Y(CellY(2));
        cell.centre = p.Luma(x, y);
        for (int dy = -30; dy <= 30; dy += 5)
            for (int dx = -30; dx <= 30; dx += 5) cell.patch.push_back(p.Luma(x + dx, y + dy));
        return cell;
    };
    const Cell one = look(2), two = look(5), three = look(8);
    EXPECT_LT(one.centre + 10, two.centre) << "a higher top is lighter";
    EXPECT_LT(two.centre + 10, three.centre);
    auto differing = [](const Cell& a, const Cell& b) {
        int n = 0;
        for (size_t i = 0; i < a.patch.size(); ++i) n += std::abs(a.patch[i] - b.patch[i]) > 20;
        return n;
    };
    const int samples = static_cast<int>(one.patch.size());
    EXPECT_GT(differing(one, two), samples / 10) << "the 1- and 2-high cells look alike";
    EXPECT_GT(differing(two, three), samples / 10) << "the 2- and 3-high cells look alike";
    EXPECT_GT(differing(one, three), samples / 5) << "the 1- and 3-high cells look alike";

    // The ground beside the 1-high stack, on the side its contact shadow drifts to, is darker than
    // cells of the same colour in the empty rows (the median of three, should a ball stand on one).
    const int shadowed = p.Luma(p.X(CellX(2.58f)), p.Y(CellY(2)));
    std::array<int, 3> open = {p.Luma(p.X(CellX(3)), p.Y(CellY(4))), p.Luma(p.X(CellX(3)), p.Y(CellY(6))),
                               p.Luma(p.X(CellX(1)), p.Y(CellY(6)))};
    std::sort(open.begin(), open.end());
    EXPECT_LT(shadowed + 8, open[1]) << "no contact shadow beside the stack";
}

TEST_F(RenderSmoke, MenuShowsTheTurningBoardBehindItsButtons) {
    GameRun run;
    if (!RunGame("menu", "frames 30\ndump\n", run))
        GTEST_SKIP() << "no way to draw here: the offscreen video driver failed and xvfb-run is missing";
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture& p = run.picture;
    ASSERT_EQ(p.w, 540);
    ASSERT_EQ(p.h, 960);
    int dark = 0, wall = 0, light = 0, background = 0;
    for (int y = 0; y < p.h; y += 2)
        for (int x = 0; x < p.w; x += 2) {
            const auto c = p.At(x, y);
            const int l = p.Luma(x, y);
            dark += l < 60;
            wall += c[0] > 200 && c[1] > 150 && c[2] < 80;  // the yellow walls around the board
            light += l > 230;
            background += l >= 80 && l <= 200;
        }
    const int total = (p.w / 2) * (p.h / 2);
    EXPECT_GT(dark, total / 150) << "the board's dark cells between the buttons";
    EXPECT_GT(wall, total / 400) << "the walls";
    EXPECT_GT(light, total / 200) << "the title and captions";
    EXPECT_GT(background, total / 3) << "the background around the board";
    // The board is in the middle of the picture, not at its top or bottom.
    int darkTop = 0, darkMiddle = 0;
    for (int x = 0; x < p.w; x += 2) {
        for (int y = 0; y < p.h / 6; y += 2) darkTop += p.Luma(x, y) < 60;
        for (int y = p.h * 2 / 5; y < p.h * 3 / 5; y += 2) darkMiddle += p.Luma(x, y) < 60;
    }
    EXPECT_GT(darkMiddle, 10 * std::max(darkTop, 1));
}

}  // namespace
