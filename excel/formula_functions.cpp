/*
 * Answers two lookups about the functions of a spreadsheet formula from fixed tables built at
 * compile time. A numeric index is used directly as a position in the first table, which yields a
 * name and an argument count. A name is folded to upper case and searched for in the second table,
 * which is kept in byte order and yields the prefix the name carries in a package. The two lookups
 * share nothing and change no state, so they can be called in any order. Neither reports an error:
 * a miss comes back as a null pointer or an empty view.
 */
#include "excel/formula_functions.h"

#include <algorithm>
#include <array>

namespace soronea::excel {
namespace {

// The built-in functions by the index a PtgFunc or PtgFuncVar token gives, with the
// number of arguments of those that take a fixed number (-1 for the others). Gaps are
// indices no function has (255 names a function by its first argument).
constexpr FunctionInfo kFunctions[] = {
    {"COUNT", -1},  // 0
    {"IF", -1},  // 1
    {"ISNA", 1},  // 2
    {"ISERROR", 1},  // 3
    {"SUM", -1},  // 4
    {"AVERAGE", -1},  // 5
    {"MIN", -1},  // 6
    {"MAX", -1},  // 7
    {"ROW", -1},  // 8
    {"COLUMN", -1},  // 9
    {"NA", 0},  // 10
    {"NPV", -1},  // 11
    {"STDEV", -1},  // 12
    {"DOLLAR", -1},  // 13
    {"FIXED", -1},  // 14
    {"SIN", 1},  // 15
    {"COS", 1},  // 16
    {"TAN", 1},  // 17
    {"ATAN", 1},  // 18
    {"PI", 0},  // 19
    {"SQRT", 1},  // 20
    {"EXP", 1},  // 21
    {"LN", 1},  // 22
    {"LOG10", 1},  // 23
    {"ABS", 1},  // 24
    {"INT", 1},  // 25
    {"SIGN", 1},  // 26
    {"ROUND", 2},  // 27
    {"LOOKUP", -1},  // 28
    {"INDEX", -1},  // 29
    {"REPT", 2},  // 30
    {"MID", 3},  // 31
    {"LEN", 1},  // 32
    {"VALUE", 1},  // 33
    {"TRUE", 0},  // 34
    {"FALSE", 0},  // 35
    {"AND", -1},  // 36
    {"OR", -1},  // 37
    {"NOT", 1},  // 38
    {"MOD", 2},  // 39
    {"DCOUNT", 3},  // 40
    {"DSUM", 3},  // 41
    {"DAVERAGE", 3},  // 42
    {"DMIN", 3},  // 43
    {"DMAX", 3},  // 44
    {"DSTDEV", 3},  // 45
    {"VAR", -1},  // 46
    {"DVAR", 3},  // 47
    {"TEXT", 2},  // 48
    {"LINEST", -1},  // 49
    {"TREND", -1},  // 50
    {"LOGEST", -1},  // 51
    {"GROWTH", -1},  // 52
    {"GOTO", 1},  // 53
    {"HALT", -1},  // 54
    {"RETURN", -1},  // 55
    {"PV", -1},  // 56
    {"FV", -1},  // 57
    {"NPER", -1},  // 58
    {"PMT", -1},  // 59
    {"RATE", -1},  // 60
    {"MIRR", 3},  // 61
    {"IRR", -1},  // 62
    {"RAND", 0},  // 63
    {"MATCH", -1},  // 64
    {"DATE", 3},  // 65
    {"TIME", 3},  // 66
    {"DAY", 1},  // 67
    {"MONTH", 1},  // 68
    {"YEAR", 1},  // 69
    {"WEEKDAY", 1},  // 70
    {"HOUR", 1},  // 71
    {"MINUTE", 1},  // 72
    {"SECOND", 1},  // 73
    {"NOW", 0},  // 74
    {"AREAS", 1},  // 75
    {"ROWS", 1},  // 76
    {"COLUMNS", 1},  // 77
    {"OFFSET", -1},  // 78
    {"ABSREF", 2},  // 79
    {"RELREF", 2},  // 80
    {"ARGUMENT", -1},  // 81
    {"SEARCH", -1},  // 82
    {"TRANSPOSE", 1},  // 83
    {"ERROR", -1},  // 84
    {"STEP", 0},  // 85
    {"TYPE", 1},  // 86
    {"ECHO", -1},  // 87
    {"SET.NAME", -1},  // 88
    {"CALLER", 0},  // 89
    {"DEREF", 1},  // 90
    {"WINDOWS", -1},  // 91
    {"SERIES", 4},  // 92
    {"DOCUMENTS", -1},  // 93
    {"ACTIVE.CELL", 0},  // 94
    {"SELECTION", 0},  // 95
    {"RESULT", -1},  // 96
    {"ATAN2", 2},  // 97
    {"ASIN", 1},  // 98
    {"ACOS", 1},  // 99
    {"CHOOSE", -1},  // 100
    {"HLOOKUP", 3},  // 101
    {"VLOOKUP", 3},  // 102
    {"LINKS", -1},  // 103
    {"INPUT", -1},  // 104
    {"ISREF", 1},  // 105
    {"GET.FORMULA", 1},  // 106
    {"GET.NAME", -1},  // 107
    {"SET.VALUE", 2},  // 108
    {"LOG", -1},  // 109
    {"EXEC", -1},  // 110
    {"CHAR", 1},  // 111
    {"LOWER", 1},  // 112
    {"UPPER", 1},  // 113
    {"PROPER", 1},  // 114
    {"LEFT", -1},  // 115
    {"RIGHT", -1},  // 116
    {"EXACT", 2},  // 117
    {"TRIM", 1},  // 118
    {"REPLACE", 4},  // 119
    {"SUBSTITUTE", -1},  // 120
    {"CODE", 1},  // 121
    {"NAMES", -1},  // 122
    {"DIRECTORY", -1},  // 123
    {"FIND", -1},  // 124
    {"CELL", -1},  // 125
    {"ISERR", 1},  // 126
    {"ISTEXT", 1},  // 127
    {"ISNUMBER", 1},  // 128
    {"ISBLANK", 1},  // 129
    {"T", 1},  // 130
    {"N", 1},  // 131
    {"FOPEN", -1},  // 132
    {"FCLOSE", 1},  // 133
    {"FSIZE", 1},  // 134
    {"FREADLN", 1},  // 135
    {"FREAD", 2},  // 136
    {"FWRITELN", 2},  // 137
    {"FWRITE", 2},  // 138
    {"FPOS", -1},  // 139
    {"DATEVALUE", 1},  // 140
    {"TIMEVALUE", 1},  // 141
    {"SLN", 3},  // 142
    {"SYD", 4},  // 143
    {"DDB", 4},  // 144
    {"GET.DEF", -1},  // 145
    {"REFTEXT", -1},  // 146
    {"TEXTREF", -1},  // 147
    {"INDIRECT", -1},  // 148
    {"REGISTER", -1},  // 149
    {"CALL", -1},  // 150
    {"ADD.BAR", -1},  // 151
    {"ADD.MENU", -1},  // 152
    {"ADD.COMMAND", -1},  // 153
    {"ENABLE.COMMAND", -1},  // 154
    {"CHECK.COMMAND", -1},  // 155
    {"RENAME.COMMAND", -1},  // 156
    {"SHOW.BAR", -1},  // 157
    {"DELETE.MENU", -1},  // 158
    {"DELETE.COMMAND", -1},  // 159
    {"GET.CHART.ITEM", -1},  // 160
    {"DIALOG.BOX", 1},  // 161
    {"CLEAN", 1},  // 162
    {"MDETERM", 1},  // 163
    {"MINVERSE", 1},  // 164
    {"MMULT", 2},  // 165
    {"FILES", -1},  // 166
    {"IPMT", -1},  // 167
    {"PPMT", -1},  // 168
    {"COUNTA", -1},  // 169
    {"CANCEL.KEY", -1},  // 170
    {"FOR", -1},  // 171
    {"WHILE", 1},  // 172
    {"BREAK", -1},  // 173
    {"NEXT", -1},  // 174
    {"INITIATE", 2},  // 175
    {"REQUEST", 2},  // 176
    {"POKE", 3},  // 177
    {"EXECUTE", 2},  // 178
    {"TERMINATE", 1},  // 179
    {"RESTART", -1},  // 180
    {"HELP", -1},  // 181
    {"GET.BAR", -1},  // 182
    {"PRODUCT", -1},  // 183
    {"FACT", 1},  // 184
    {"GET.CELL", -1},  // 185
    {"GET.WORKSPACE", 1},  // 186
    {"GET.WINDOW", -1},  // 187
    {"GET.DOCUMENT", -1},  // 188
    {"DPRODUCT", 3},  // 189
    {"ISNONTEXT", 1},  // 190
    {"GET.NOTE", -1},  // 191
    {"NOTE", -1},  // 192
    {"STDEVP", -1},  // 193
    {"VARP", -1},  // 194
    {"DSTDEVP", 3},  // 195
    {"DVARP", 3},  // 196
    {"TRUNC", 1},  // 197
    {"ISLOGICAL", 1},  // 198
    {"DCOUNTA", 3},  // 199
    {"DELETE.BAR", -1},  // 200
    {"UNREGISTER", 1},  // 201
    {nullptr, -1},  // 202
    {nullptr, -1},  // 203
    {"USDOLLAR", -1},  // 204
    {"FINDB", -1},  // 205
    {"SEARCHB", -1},  // 206
    {"REPLACEB", 4},  // 207
    {"LEFTB", -1},  // 208
    {"RIGHTB", -1},  // 209
    {"MIDB", 3},  // 210
    {"LENB", 1},  // 211
    {"ROUNDUP", 2},  // 212
    {"ROUNDDOWN", 2},  // 213
    {"ASC", 1},  // 214
    {"DBCS", 1},  // 215
    {"RANK", -1},  // 216
    {nullptr, -1},  // 217
    {nullptr, -1},  // 218
    {"ADDRESS", -1},  // 219
    {"DAYS360", -1},  // 220
    {"TODAY", 0},  // 221
    {"VDB", -1},  // 222
    {"ELSE", -1},  // 223
    {"ELSE.IF", -1},  // 224
    {"END.IF", 0},  // 225
    {"FOR.CELL", -1},  // 226
    {"MEDIAN", -1},  // 227
    {"SUMPRODUCT", -1},  // 228
    {"SINH", 1},  // 229
    {"COSH", 1},  // 230
    {"TANH", 1},  // 231
    {"ASINH", 1},  // 232
    {"ACOSH", 1},  // 233
    {"ATANH", 1},  // 234
    {"DGET", 3},  // 235
    {"CREATE.OBJECT", -1},  // 236
    {"VOLATILE", -1},  // 237
    {"LAST.ERROR", -1},  // 238
    {"CUSTOM.UNDO", -1},  // 239
    {"CUSTOM.REPEAT", -1},  // 240
    {"FORMULA.CONVERT", -1},  // 241
    {"GET.LINK.INFO", -1},  // 242
    {"TEXT.BOX", -1},  // 243
    {"INFO", 1},  // 244
    {"GROUP", -1},  // 245
    {"GET.OBJECT", -1},  // 246
    {"DB", 4},  // 247
    {"PAUSE", -1},  // 248
    {nullptr, -1},  // 249
    {nullptr, -1},  // 250
    {"RESUME", -1},  // 251
    {"FREQUENCY", 2},  // 252
    {"ADD.TOOLBAR", -1},  // 253
    {"DELETE.TOOLBAR", -1},  // 254
    {nullptr, -1},  // 255
    {"RESET.TOOLBAR", -1},  // 256
    {"EVALUATE", 1},  // 257
    {"GET.TOOLBAR", -1},  // 258
    {"GET.TOOL", -1},  // 259
    {"SPELLING.CHECK", -1},  // 260
    {"ERROR.TYPE", 1},  // 261
    {"APP.TITLE", -1},  // 262
    {"WINDOW.TITLE", -1},  // 263
    {"SAVE.TOOLBAR", -1},  // 264
    {"ENABLE.TOOL", -1},  // 265
    {"PRESS.TOOL", -1},  // 266
    {"REGISTER.ID", -1},  // 267
    {"GET.WORKBOOK", -1},  // 268
    {"AVEDEV", -1},  // 269
    {"BETADIST", -1},  // 270
    {"GAMMALN", 1},  // 271
    {"BETAINV", -1},  // 272
    {"BINOMDIST", 4},  // 273
    {"CHIDIST", 2},  // 274
    {"CHIINV", 2},  // 275
    {"COMBIN", 2},  // 276
    {"CONFIDENCE", 3},  // 277
    {"CRITBINOM", 3},  // 278
    {"EVEN", 1},  // 279
    {"EXPONDIST", 3},  // 280
    {"FDIST", 3},  // 281
    {"FINV", 3},  // 282
    {"FISHER", 1},  // 283
    {"FISHERINV", 1},  // 284
    {"FLOOR", 2},  // 285
    {"GAMMADIST", 4},  // 286
    {"GAMMAINV", 3},  // 287
    {"CEILING", 2},  // 288
    {"HYPGEOMDIST", 4},  // 289
    {"LOGNORMDIST", 3},  // 290
    {"LOGINV", 3},  // 291
    {"NEGBINOMDIST", 3},  // 292
    {"NORMDIST", 4},  // 293
    {"NORMSDIST", 1},  // 294
    {"NORMINV", 3},  // 295
    {"NORMSINV", 1},  // 296
    {"STANDARDIZE", 3},  // 297
    {"ODD", 1},  // 298
    {"PERMUT", 2},  // 299
    {"POISSON", 3},  // 300
    {"TDIST", 3},  // 301
    {"WEIBULL", 4},  // 302
    {"SUMXMY2", 2},  // 303
    {"SUMX2MY2", 2},  // 304
    {"SUMX2PY2", 2},  // 305
    {"CHITEST", 2},  // 306
    {"CORREL", 2},  // 307
    {"COVAR", 2},  // 308
    {"FORECAST", 3},  // 309
    {"FTEST", 2},  // 310
    {"INTERCEPT", 2},  // 311
    {"PEARSON", 2},  // 312
    {"RSQ", 2},  // 313
    {"STEYX", 2},  // 314
    {"SLOPE", 2},  // 315
    {"TTEST", 4},  // 316
    {"PROB", -1},  // 317
    {"DEVSQ", -1},  // 318
    {"GEOMEAN", -1},  // 319
    {"HARMEAN", -1},  // 320
    {"SUMSQ", -1},  // 321
    {"KURT", -1},  // 322
    {"SKEW", -1},  // 323
    {"ZTEST", -1},  // 324
    {"LARGE", 2},  // 325
    {"SMALL", 2},  // 326
    {"QUARTILE", 2},  // 327
    {"PERCENTILE", 2},  // 328
    {"PERCENTRANK", -1},  // 329
    {"MODE", -1},  // 330
    {"TRIMMEAN", 2},  // 331
    {"TINV", 2},  // 332
    {nullptr, -1},  // 333
    {"MOVIE.COMMAND", -1},  // 334
    {"GET.MOVIE", -1},  // 335
    {"CONCATENATE", -1},  // 336
    {"POWER", 2},  // 337
    {"PIVOT.ADD.DATA", -1},  // 338
    {"GET.PIVOT.TABLE", -1},  // 339
    {"GET.PIVOT.FIELD", -1},  // 340
    {"GET.PIVOT.ITEM", -1},  // 341
    {"RADIANS", 1},  // 342
    {"DEGREES", 1},  // 343
    {"SUBTOTAL", -1},  // 344
    {"SUMIF", -1},  // 345
    {"COUNTIF", 2},  // 346
    {"COUNTBLANK", 1},  // 347
    {"SCENARIO.GET", -1},  // 348
    {"OPTIONS.LISTS.GET", -1},  // 349
    {"ISPMT", 4},  // 350
    {"DATEDIF", 3},  // 351
    {"DATESTRING", 1},  // 352
    {"NUMBERSTRING", 2},  // 353
    {"ROMAN", -1},  // 354
    {"OPEN.DIALOG", -1},  // 355
    {"SAVE.DIALOG", -1},  // 356
    {"VIEW.GET", -1},  // 357
    {"GETPIVOTDATA", 2},  // 358
    {"HYPERLINK", -1},  // 359
    {"PHONETIC", 1},  // 360
    {"AVERAGEA", -1},  // 361
    {"MAXA", -1},  // 362
    {"MINA", -1},  // 363
    {"STDEVPA", -1},  // 364
    {"VARPA", -1},  // 365
    {"STDEVA", -1},  // 366
    {"VARA", -1},  // 367
    {"BAHTTEXT", 1},  // 368
    {"THAIDAYOFWEEK", 1},  // 369
    {"THAIDIGIT", 1},  // 370
    {"THAIMONTHOFYEAR", 1},  // 371
    {"THAINUMSOUND", 1},  // 372
    {"THAINUMSTRING", 1},  // 373
    {"THAISTRINGLENGTH", 1},  // 374
    {"ISTHAIDIGIT", 1},  // 375
    {"ROUNDBAHTDOWN", 1},  // 376
    {"ROUNDBAHTUP", 1},  // 377
    {"THAIYEAR", 1},  // 378
    {"RTD", -1},  // 379
    {"CUBEVALUE", -1},  // 380
    {"CUBEMEMBER", -1},  // 381
    {"CUBEMEMBERPROPERTY", 3},  // 382
    {"CUBERANKEDMEMBER", -1},  // 383
    {"HEX2BIN", -1},  // 384
    {"HEX2DEC", 1},  // 385
    {"HEX2OCT", -1},  // 386
    {"DEC2BIN", -1},  // 387
    {"DEC2HEX", -1},  // 388
    {"DEC2OCT", -1},  // 389
    {"OCT2BIN", -1},  // 390
    {"OCT2HEX", -1},  // 391
    {"OCT2DEC", 1},  // 392
    {"BIN2DEC", 1},  // 393
    {"BIN2OCT", -1},  // 394
    {"BIN2HEX", -1},  // 395
    {"IMSUB", 2},  // 396
    {"IMDIV", 2},  // 397
    {"IMPOWER", 2},  // 398
    {"IMABS", 1},  // 399
    {"IMSQRT", 1},  // 400
    {"IMLN", 1},  // 401
    {"IMLOG2", 1},  // 402
    {"IMLOG10", 1},  // 403
    {"IMSIN", 1},  // 404
    {"IMCOS", 1},  // 405
    {"IMEXP", 1},  // 406
    {"IMARGUMENT", 1},  // 407
    {"IMCONJUGATE", 1},  // 408
    {"IMAGINARY", 1},  // 409
    {"IMREAL", 1},  // 410
    {"COMPLEX", -1},  // 411
    {"IMSUM", -1},  // 412
    {"IMPRODUCT", -1},  // 413
    {"SERIESSUM", 4},  // 414
    {"FACTDOUBLE", 1},  // 415
    {"SQRTPI", 1},  // 416
    {"QUOTIENT", 2},  // 417
    {"DELTA", -1},  // 418
    {"GESTEP", -1},  // 419
    {"ISEVEN", 1},  // 420
    {"ISODD", 1},  // 421
    {"MROUND", 2},  // 422
    {"ERF", -1},  // 423
    {"ERFC", 1},  // 424
    {"BESSELJ", 2},  // 425
    {"BESSELK", 2},  // 426
    {"BESSELY", 2},  // 427
    {"BESSELI", 2},  // 428
    {"XIRR", -1},  // 429
    {"XNPV", 3},  // 430
    {"PRICEMAT", -1},  // 431
    {"YIELDMAT", -1},  // 432
    {"INTRATE", -1},  // 433
    {"RECEIVED", -1},  // 434
    {"DISC", -1},  // 435
    {"PRICEDISC", -1},  // 436
    {"YIELDDISC", -1},  // 437
    {"TBILLEQ", 3},  // 438
    {"TBILLPRICE", 3},  // 439
    {"TBILLYIELD", 3},  // 440
    {"PRICE", -1},  // 441
    {"YIELD", -1},  // 442
    {"DOLLARDE", 2},  // 443
    {"DOLLARFR", 2},  // 444
    {"NOMINAL", 2},  // 445
    {"EFFECT", 2},  // 446
    {"CUMPRINC", 6},  // 447
    {"CUMIPMT", 6},  // 448
    {"EDATE", 2},  // 449
    {"EOMONTH", 2},  // 450
    {"YEARFRAC", -1},  // 451
    {"COUPDAYBS", -1},  // 452
    {"COUPDAYS", -1},  // 453
    {"COUPDAYSNC", -1},  // 454
    {"COUPNCD", -1},  // 455
    {"COUPNUM", -1},  // 456
    {"COUPPCD", -1},  // 457
    {"DURATION", -1},  // 458
    {"MDURATION", -1},  // 459
    {"ODDLPRICE", -1},  // 460
    {"ODDLYIELD", -1},  // 461
    {"ODDFPRICE", -1},  // 462
    {"ODDFYIELD", -1},  // 463
    {"RANDBETWEEN", 2},  // 464
    {"WEEKNUM", -1},  // 465
    {"AMORDEGRC", -1},  // 466
    {"AMORLINC", -1},  // 467
    {"CONVERT", 3},  // 468
    {"ACCRINT", -1},  // 469
    {"ACCRINTM", -1},  // 470
    {"WORKDAY", -1},  // 471
    {"NETWORKDAYS", -1},  // 472
    {"GCD", -1},  // 473
    {"MULTINOMIAL", -1},  // 474
    {"LCM", -1},  // 475
    {"FVSCHEDULE", 2},  // 476
    {"CUBEKPIMEMBER", -1},  // 477
    {"CUBESET", -1},  // 478
    {"CUBESETCOUNT", 1},  // 479
    {"IFERROR", 2},  // 480
    {"COUNTIFS", -1},  // 481
    {"SUMIFS", -1},  // 482
    {"AVERAGEIF", -1},  // 483
    {"AVERAGEIFS", -1},  // 484
};

}  // namespace

// The position of a row in the table is the index itself, so nothing is searched: 4 gives SUM with
// -1, and 27 gives ROUND with 2. A row added or removed in the middle would therefore rename every
// function after it, and the numbers in the comments beside the rows are not checked by the
// compiler. An index without a function must keep its placeholder row with a null name. An
// argument count of 0 is a real count, as for PI, and is not the same as -1.
const FunctionInfo* builtinFunction(std::uint32_t index) {
    // The range test has to come first, because the second test already reads the row and the
    // short circuit of || keeps that read inside the table. The last row is 484, so 485 and above
    // stop at the first test, as does a negative number converted to the unsigned parameter, which
    // becomes very large. 255 passes the first test and stops at the second, since its row has no
    // name. Both cases look the same to the caller.
    if (index >= std::size(kFunctions) || !kFunctions[index].name) return nullptr;
    // The row lives in static storage, so the pointer stays valid for the whole run and must not
    // be freed. Its name is not null here, because the line above turned the placeholder rows
    // away, and a caller that has checked the pointer can use the name directly.
    return &kFunctions[index];
}

namespace {

// The longer prefix begins with the shorter one: 6 characters against 12. Code that compares the
// start of a text with both has to try the longer first, or "_xlfn._xlws.SORT" would lose only its
// first half and keep "_xlws.SORT". The table holds the complete prefix for each name, so a caller
// never has to join two pieces.
constexpr std::string_view kXlfn = "_xlfn.", kXlws = "_xlfn._xlws.";
// One row of the name table. It owns no text: both views point at string literals, which last as
// long as the program, and that is why a prefix can be handed out without a copy.
struct FutureFunction {
    // The name is the search key, stored in upper case and without its prefix. Both members have
    // the same type, so the compiler accepts a row with the two strings exchanged; the order of
    // the rows depends on the name being first.
    std::string_view name, prefix;
};
// The functions the office suite added after the 2007 file format, in byte order of their
// names, as a package writes them (the two of the worksheet-function set with both prefixes).
constexpr FutureFunction kFutureFunctions[] = {
    {"ACOT", kXlfn},
    {"ACOTH", kXlfn},
    {"AGGREGATE", kXlfn},
    {"ANCHORARRAY", kXlfn},
    {"ARABIC", kXlfn},
    {"ARRAYTOTEXT", kXlfn},
    {"BASE", kXlfn},
    {"BETA.DIST", kXlfn},
    {"BETA.INV", kXlfn},
    {"BINOM.DIST", kXlfn},
    {"BINOM.DIST.RANGE", kXlfn},
    {"BINOM.INV", kXlfn},
    {"BITAND", kXlfn},
    {"BITLSHIFT", kXlfn},
    {"BITOR", kXlfn},
    {"BITRSHIFT", kXlfn},
    {"BITXOR", kXlfn},
    {"BYCOL", kXlfn},
    {"BYROW", kXlfn},
    {"CEILING.MATH", kXlfn},
    {"CEILING.PRECISE", kXlfn},
    {"CHISQ.DIST", kXlfn},
    {"CHISQ.DIST.RT", kXlfn},
    {"CHISQ.INV", kXlfn},
    {"CHISQ.INV.RT", kXlfn},
    {"CHISQ.TEST", kXlfn},
    {"CHOOSECOLS", kXlfn},
    {"CHOOSEROWS", kXlfn},
    {"COMBINA", kXlfn},
    {"CONCAT", kXlfn},
    {"CONFIDENCE.NORM", kXlfn},
    {"CONFIDENCE.T", kXlfn},
    {"COT", kXlfn},
    {"COTH", kXlfn},
    {"COVARIANCE.P", kXlfn},
    {"COVARIANCE.S", kXlfn},
    {"CSC", kXlfn},
    {"CSCH", kXlfn},
    {"DAYS", kXlfn},
    {"DECIMAL", kXlfn},
    {"DROP", kXlfn},
    {"ECMA.CEILING", kXlfn},
    {"ENCODEURL", kXlfn},
    {"ERF.PRECISE", kXlfn},
    {"ERFC.PRECISE", kXlfn},
    {"EXPAND", kXlfn},
    {"EXPON.DIST", kXlfn},
    {"F.DIST", kXlfn},
    {"F.DIST.RT", kXlfn},
    {"F.INV", kXlfn},
    {"F.INV.RT", kXlfn},
    {"F.TEST", kXlfn},
    {"FIELDVALUE", kXlfn},
    {"FILTER", kXlws},
    {"FILTERXML", kXlfn},
    {"FLOOR.MATH", kXlfn},
    {"FLOOR.PRECISE", kXlfn},
    {"FORECAST.ETS", kXlfn},
    {"FORECAST.ETS.CONFINT", kXlfn},
    {"FORECAST.ETS.SEASONALITY", kXlfn},
    {"FORECAST.ETS.STAT", kXlfn},
    {"FORECAST.LINEAR", kXlfn},
    {"FORMULATEXT", kXlfn},
    {"GAMMA", kXlfn},
    {"GAMMA.DIST", kXlfn},
    {"GAMMA.INV", kXlfn},
    {"GAMMALN.PRECISE", kXlfn},
    {"GAUSS", kXlfn},
    {"GROUPBY", kXlfn},
    {"HSTACK", kXlfn},
    {"HYPGEOM.DIST", kXlfn},
    {"IFNA", kXlfn},
    {"IFS", kXlfn},
    {"IMAGE", kXlfn},
    {"IMCOSH", kXlfn},
    {"IMCOT", kXlfn},
    {"IMCSC", kXlfn},
    {"IMCSCH", kXlfn},
    {"IMSEC", kXlfn},
    {"IMSECH", kXlfn},
    {"IMSINH", kXlfn},
    {"IMTAN", kXlfn},
    {"ISFORMULA", kXlfn},
    {"ISO.CEILING", kXlfn},
    {"ISOMITTED", kXlfn},
    {"ISOWEEKNUM", kXlfn},
    {"LAMBDA", kXlfn},
    {"LET", kXlfn},
    {"LOGNORM.DIST", kXlfn},
    {"LOGNORM.INV", kXlfn},
    {"MAKEARRAY", kXlfn},
    {"MAP", kXlfn},
    {"MAXIFS", kXlfn},
    {"MINIFS", kXlfn},
    {"MODE.MULT", kXlfn},
    {"MODE.SNGL", kXlfn},
    {"MUNIT", kXlfn},
    {"NEGBINOM.DIST", kXlfn},
    {"NETWORKDAYS.INTL", kXlfn},
    {"NORM.DIST", kXlfn},
    {"NORM.INV", kXlfn},
    {"NORM.S.DIST", kXlfn},
    {"NORM.S.INV", kXlfn},
    {"NUMBERVALUE", kXlfn},
    {"PDURATION", kXlfn},
    {"PERCENTILE.EXC", kXlfn},
    {"PERCENTILE.INC", kXlfn},
    {"PERCENTOF", kXlfn},
    {"PERCENTRANK.EXC", kXlfn},
    {"PERCENTRANK.INC", kXlfn},
    {"PERMUTATIONA", kXlfn},
    {"PHI", kXlfn},
    {"PIVOTBY", kXlfn},
    {"POISSON.DIST", kXlfn},
    {"QUARTILE.EXC", kXlfn},
    {"QUARTILE.INC", kXlfn},
    {"RANDARRAY", kXlfn},
    {"RANK.AVG", kXlfn},
    {"RANK.EQ", kXlfn},
    {"REDUCE", kXlfn},
    {"REGEXEXTRACT", kXlfn},
    {"REGEXREPLACE", kXlfn},
    {"REGEXTEST", kXlfn},
    {"RRI", kXlfn},
    {"SCAN", kXlfn},
    {"SEC", kXlfn},
    {"SECH", kXlfn},
    {"SEQUENCE", kXlfn},
    {"SHEET", kXlfn},
    {"SHEETS", kXlfn},
    {"SINGLE", kXlfn},
    {"SKEW.P", kXlfn},
    {"SORT", kXlws},
    {"SORTBY", kXlfn},
    {"STDEV.P", kXlfn},
    {"STDEV.S", kXlfn},
    {"STOCKHISTORY", kXlfn},
    {"SWITCH", kXlfn},
    {"T.DIST", kXlfn},
    {"T.DIST.2T", kXlfn},
    {"T.DIST.RT", kXlfn},
    {"T.INV", kXlfn},
    {"T.INV.2T", kXlfn},
    {"T.TEST", kXlfn},
    {"TAKE", kXlfn},
    {"TEXTAFTER", kXlfn},
    {"TEXTBEFORE", kXlfn},
    {"TEXTJOIN", kXlfn},
    {"TEXTSPLIT", kXlfn},
    {"TOCOL", kXlfn},
    {"TOROW", kXlfn},
    {"TRIMRANGE", kXlfn},
    {"UNICHAR", kXlfn},
    {"UNICODE", kXlfn},
    {"UNIQUE", kXlfn},
    {"VALUETOTEXT", kXlfn},
    {"VAR.P", kXlfn},
    {"VAR.S", kXlfn},
    {"VSTACK", kXlfn},
    {"WEBSERVICE", kXlfn},
    {"WEIBULL.DIST", kXlfn},
    {"WORKDAY.INTL", kXlfn},
    {"WRAPCOLS", kXlfn},
    {"WRAPROWS", kXlfn},
    {"XLOOKUP", kXlfn},
    {"XMATCH", kXlfn},
    {"XOR", kXlfn},
    {"Z.TEST", kXlfn},
};
static_assert(std::is_sorted(std::begin(kFutureFunctions), std::end(kFutureFunctions),
                             [](const FutureFunction& a, const FutureFunction& b) { return a.name < b.name; }));

}  // namespace

// The name is folded into a local buffer, looked up by binary search and compared for equality,
// without allocating memory. For "xlookup" the key is XLOOKUP and the result "_xlfn."; for "Sort"
// it is "_xlfn._xlws.". The name has to come bare: "_xlfn.XLOOKUP" matches no row and gives an
// empty view, just like an unknown word. Only the whole name counts, so "SORTED" does not match
// SORT.
std::string_view futureFunctionPrefix(std::string_view name) {
    // The buffer has to hold the longest name of the table, which is FORECAST.ETS.SEASONALITY with
    // 24 characters. If a name of more than 32 is ever added, this size must grow with it, or the
    // length test below would turn that name away before the search.
    std::array<char, 32> upper{};
    // The length test keeps the loop below from writing past the buffer: a name of 32 characters
    // fills it exactly, and one of 33 returns here. Nothing is lost by this, since no row has a
    // name that long. An empty name could not match a row either, so it skips the search.
    if (name.empty() || name.size() > upper.size()) return {};
    // Only a to z are changed, by plain arithmetic, so the result does not depend on the locale as
    // that of toupper would. Digits, dots and the bytes of non-ASCII characters are copied as they
    // are: "t.dist.2t" becomes T.DIST.2T. The subtraction and addition are done in int, hence the
    // cast back to char.
    for (std::size_t i = 0; i < name.size(); ++i)
        upper[i] = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    // The length is given explicitly because a name of 32 characters leaves no terminating zero in
    // the buffer. This view points into a local array and must not leave the function; what is
    // returned is the prefix stored in the row.
    const std::string_view key(upper.data(), name.size());
    // Finds the first row whose name is not less than the key, in about eight comparisons for the
    // whole table. The comparison takes a row on the left and a bare key on the right, so no row
    // has to be built for the search. It must order names in the same way as the check on the
    // table does; if one of them changes, the other has to follow.
    const auto it = std::lower_bound(std::begin(kFutureFunctions), std::end(kFutureFunctions), key,
                                     [](const FutureFunction& f, std::string_view k) { return f.name < k; });
    // The search gives the place where the key would stand, not proof that it is there, so
    // equality is tested as well. For SUM it stops at SWITCH, the next name in the order, and the
    // result is empty. For a key after Z.TEST, such as ZZZ, it gives the end of the table, which
    // must not be read, so that test comes first.
    return it != std::end(kFutureFunctions) && it->name == key ? it->prefix : std::string_view{};
}

}  // namespace soronea::excel
