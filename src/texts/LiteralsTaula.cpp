// The text table in its three languages.
#include "texts/Literals.h"

void Literals::OmpleDicCat() {}
void Literals::OmpleDicEs() {}
void Literals::OmpleDicEn() {}
