/*
 * Lists the words and positions from which error codes are built, as macros that apply X to each
 * pair of word and number. In a code the verb's position starts at bit 2, the qualifier's at bit 9
 * and the noun's at bit 18, as the compile-time checks in Errors.cpp show. Renumbering a row
 * changes the codes that use it, while renaming a word leaves their values alone.
 */
#pragma once

// The words of the error-code tables, one row per position. Positions that the
// module never names carry a word made of their level and position.

#define TOLK_ERROR_VERBS(X)                                                                   \
    X(Verb0, 0) X(Verb1, 1) X(Verb2, 2) X(Verb3, 3) X(Verb4, 4) X(Verb5, 5) X(Connect, 6)    \
    X(Create, 7) X(Execute, 8) X(Find, 9) X(Verb10, 10) X(Get, 11) X(Verb12, 12) X(Load, 13) \
    X(Verb14, 14) X(Verb15, 15) X(Verb16, 16) X(Verb17, 17) X(Verb18, 18) X(Verb19, 19)      \
    X(Verb20, 20) X(Verb21, 21) X(Verb22, 22) X(Verb23, 23)

// The position is shifted left by 9: To gives 7 << 9 = 0xE00, and the last row 65 << 9 = 0x8200,
// still below bit 18 where the noun begins. Words become member names in expressions such as
// Connect.To.Player, so each must be a valid identifier and appear once in its list.
#define TOLK_ERROR_QUALIFIERS(X)                                                              \
    X(Qualifier0, 0) X(Qualifier1, 1) X(Implemented, 2) X(Initialized, 3) X(Qualifier4, 4)   \
    X(Qualifier5, 5) X(The, 6) X(To, 7) X(Valid, 8) X(Qualifier9, 9) X(Qualifier10, 10)      \
    X(Qualifier11, 11) X(Qualifier12, 12) X(Qualifier13, 13) X(Qualifier14, 14)              \
    X(Qualifier15, 15) X(Qualifier16, 16) X(Qualifier17, 17) X(Qualifier18, 18)              \
    X(Qualifier19, 19) X(Device, 20) X(Qualifier21, 21) X(Qualifier22, 22)                   \
    X(Qualifier23, 23) X(Qualifier24, 24) X(Qualifier25, 25) X(Qualifier26, 26)              \
    X(Qualifier27, 27) X(Qualifier28, 28) X(Qualifier29, 29) X(Qualifier30, 30)              \
    X(Qualifier31, 31) X(Qualifier32, 32) X(Qualifier33, 33) X(Qualifier34, 34)              \
    X(Qualifier35, 35) X(Qualifier36, 36) X(Qualifier37, 37) X(Qualifier38, 38)              \
    X(Metrics, 39) X(Qualifier40, 40) X(Qualifier41, 41) X(Qualifier42, 42)                  \
    X(Qualifier43, 43) X(Playback, 44) X(Qualifier45, 45) X(Qualifier46, 46)                 \
    X(Qualifier47, 47) X(Qualifier48, 48) X(Qualifier49, 49) X(Qualifier50, 50)              \
    X(Qualifier51, 51) X(Qualifier52, 52) X(Shader, 53) X(Qualifier54, 54)                   \
    X(Qualifier55, 55) X(Qualifier56, 56) X(Qualifier57, 57) X(Qualifier58, 58)              \
    X(Qualifier59, 59) X(Qualifier60, 60) X(Qualifier61, 61) X(Qualifier62, 62)              \
    X(Qualifier63, 63) X(Qualifier64, 64) X(Qualifier65, 65)

// The position is shifted left by 18: Player gives 34 << 18 = 0x880000. The last row reaches 56 <<
// 18 = 0xE00000, which lies within the low 27 bits that the comparison of results looks at.
#define TOLK_ERROR_NOUNS(X)                                                                   \
    X(Noun0, 0) X(Noun1, 1) X(Argument, 2) X(Noun3, 3) X(Noun4, 4) X(Noun5, 5) X(Code, 6)    \
    X(Noun7, 7) X(Noun8, 8) X(Noun9, 9) X(Data, 10) X(Noun11, 11) X(Erg, 12) X(Noun13, 13)   \
    X(Factory, 14) X(Noun15, 15) X(Noun16, 16) X(Noun17, 17) X(Function, 18) X(Noun19, 19)   \
    X(Noun20, 20) X(Noun21, 21) X(Noun22, 22) X(Info, 23) X(Noun24, 24) X(Noun25, 25)        \
    X(Library, 26) X(List, 27) X(Noun28, 28) X(Method, 29) X(Noun30, 30) X(Noun31, 31)       \
    X(Parameter, 32) X(Noun33, 33) X(Player, 34) X(Noun35, 35) X(Pointer, 36) X(Noun37, 37)  \
    X(Noun38, 38) X(Noun39, 39) X(Request, 40) X(Noun41, 41) X(Result, 42) X(Noun43, 43)     \
    X(Noun44, 44) X(Noun45, 45) X(Noun46, 46) X(Noun47, 47) X(Noun48, 48) X(Noun49, 49)      \
    X(Noun50, 50) X(Noun51, 51) X(Noun52, 52) X(Noun53, 53) X(Noun54, 54) X(Noun55, 55)      \
    X(Noun56, 56)
