#pragma once
// A parameterless operation bound to its component, stored and run later (back actions,
// the dialog's yes action). The name lets dumps and logs tell actions apart.
#include <functional>
#include <string>
#include <utility>

struct Accio {
    std::string nom;
    std::function<void()> fn;

    Accio() = default;
    Accio(std::string name, std::function<void()> f) : nom(std::move(name)), fn(std::move(f)) {}
    void operator()() const {
        if (fn) fn();
    }
};
