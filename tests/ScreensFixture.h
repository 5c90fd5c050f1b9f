#pragma once
// The game fixture with the steps the screen tests share: losing the last ball, continuing after
// a rewarded video, and reading which named screen objects are shown.
#include <algorithm>
#include <sstream>
#include <string>

#include "GameFixture.h"
#include "platform/core/Scene.h"
#include "screen/DadesPantalla.h"

class ScreensFixture : public GameFixture {
protected:
    // Script lines, plus "lose" (the last ball is lost; the game-over screen comes up) and
    // "video" (the rewarded video was watched).
    void Steps(const std::string& steps) {
        std::istringstream in(steps);
        for (std::string line; std::getline(in, line);) {
            if (line == "lose") {
                for (rg::GameObject* b : rg::CurrentScene().FindGameObjectsWithTag(Tags::Bola)) rg::Destroy(b);
                Frames(40);
                ASSERT_TRUE(cj().dp->PantallaGameOver->ActiveInHierarchy()) << "the game-over screen is up";
            } else if (line == "video") {
                cj().ContinuarHaventVistVideo();
                Frames(1);
            } else {
                Run(line);
            }
        }
    }
    bool Shown(const std::string& name) {
        const nlohmann::json active = State()["active"];
        return std::find(active.begin(), active.end(), name) != active.end();
    }
    std::string Back() { return State()["accioBack"]; }
    std::string Anterior() { return State()["accioBackAnterior"]; }
    std::string Label(const std::string& name) { return State()["labels"][name]; }
};
