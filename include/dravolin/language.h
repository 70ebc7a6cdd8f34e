/*
 * The language floor of Dravolin's headers: C11 or C++11 (the layout checks
 * use _Static_assert / static_assert, the result lists use enumerations
 * with a trailing comma). Below it, the one error below is all the compiler
 * says: each header includes this one first and keeps its body for a
 * language that meets the floor.
 */
#ifndef DRAVOLIN_LANGUAGE_H
#define DRAVOLIN_LANGUAGE_H

#if defined(__cplusplus)
#if defined(_MSVC_LANG) && _MSVC_LANG > __cplusplus
#define DRAVOLIN_LANGUAGE_VERSION _MSVC_LANG
#else
#define DRAVOLIN_LANGUAGE_VERSION __cplusplus
#endif
#if DRAVOLIN_LANGUAGE_VERSION >= 201103L
#define DRAVOLIN_LANGUAGE_OK 1
#endif
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define DRAVOLIN_LANGUAGE_OK 1
#endif

#ifndef DRAVOLIN_LANGUAGE_OK
#define DRAVOLIN_LANGUAGE_OK 0
#error "Dravolin's headers need C11 or C++11 or later (for example -std=c11, -std=c++11, /std:c11, /std:c++14)"
#endif

#endif /* DRAVOLIN_LANGUAGE_H */
