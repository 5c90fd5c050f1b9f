// Libraries loaded at run time: a missing file or symbol is a clear error, never a crash.
#include "platform/core/SharedLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedLibrary, BindsASymbolOfALoadedLibrary) {
    rg::SharedLibrary libm;
    std::string error;
    ASSERT_TRUE(libm.Open("libm.so.6", error)) << error;
    // The pointer's type must match the C function, since a symbol carries no type to check: cos
    // takes and returns a double.
    double (*cosine)(double) = nullptr;
    ASSERT_TRUE(libm.Bind("cos", cosine, error)) << error;
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(SharedLibrary, MissingFilesAndSymbolsAreErrorsThatNameThem) {
    rg::SharedLibrary missing;
    std::string error;
    EXPECT_FALSE(missing.Open("librollguard-no-such-library.so.9", error));
    EXPECT_NE(error.find("librollguard-no-such-library.so.9"), std::string::npos) << error;
    void (*function)() = nullptr;
    // Binding on a library that never opened is an ordinary failure, and the pointer keeps its
    // null.
    EXPECT_FALSE(missing.Bind("anything", function, error));
    EXPECT_EQ(function, nullptr);

    rg::SharedLibrary libm;
    ASSERT_TRUE(libm.Open("libm.so.6", error)) << error;
    // The library is open this time, so the message names both it and the symbol.
    EXPECT_FALSE(libm.Bind("rollguard_no_such_symbol", function, error));
    EXPECT_EQ(error, "libm.so.6 has no rollguard_no_such_symbol");
}

}  // namespace
