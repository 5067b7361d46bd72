// Integer-only implementation of the fixed-point library.
//
// Methods, chosen so every platform computes the same bits:
//   - Sqrt and magnitudes: integer Newton iteration on the exact 128-bit
//     square sum, giving the floor of the true root.
//   - Sin/Cos: the angle is turned into a 32-bit fraction of a turn by one
//     multiplication with 2^96 / (2 pi) kept to 94 bits (the product is taken
//     modulo 2^128, which wraps any angle exactly), then read from a quarter-
//     wave table of 1025 sines in Q30 with linear interpolation (table error
//     below 3e-7, results within one raw unit).
//   - Atan2 (and Atan, Asin, Acos through it): CORDIC vectoring, 16 steps in
//     64-bit integers on inputs scaled to 60 bits, then the remaining angle
//     (below 2^-15) as y / x; angles in Q30, results within one raw unit.
//   - Vector normalisation and angles between vectors work on unit copies in
//     Q30 first, so tiny and huge vectors keep their precision and no product
//     overflows.
// Composite operations (rotations, quaternion products) sum in 128 bits and
// round once at the end; the scalar operators keep the header's truncation.
#include "platform/simengine/fixed_point.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

namespace ht {

// The ceilings rise with t, so each search starts from the last one: a few
// thousand steps in all, well inside every compiler's constant-evaluation
// limit (a search from zero for each entry takes millions).
constexpr std::array<uint16_t, 512> fp_detail::kRootAbove = [] {
  std::array<uint16_t, 512> table{};
  uint32_t r = 0;
  for (uint32_t t = 0; t < 512; ++t) {
    while (r * r < (t + 1) << 16) ++r;
    table[t] = uint16_t(r);
  }
  return table;
}();

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

constexpr int64_t kQ30One = int64_t{1} << 30;
constexpr int64_t kPiQ30 = 3373259426;
// 2 pi in Q56, used where an angle must wrap without changing in-range inputs.
constexpr i128 kTwoPiQ56 = 452751216129820178;
constexpr i128 kPiQ56 = 226375608064910089;
// 180 / pi in Q32.
constexpr i128 kRad2DegQ32 = 246083499208;
// 2^96 / (2 pi): multiplying an angle in Qn radians by it puts the turn
// fraction's top 32 bits in bits 64+n .. 95+n of the product.
constexpr u128 kTurnsPerRadianQ96 =
    (static_cast<u128>(683565275) << 64) | static_cast<u128>(0x9391054a7f09d5f4ULL);

// sin(pi/2 * i / 1024) in Q30, i = 0..1024 (generated offline).
constexpr int32_t kSinQuarterQ30[1025] = {
    0, 1647099, 3294193, 4941281, 6588356, 8235416, 9882456, 11529474,
    13176464, 14823423, 16470347, 18117233, 19764076, 21410872, 23057618, 24704310,
    26350943, 27997515, 29644021, 31290457, 32936819, 34583104, 36229307, 37875426,
    39521455, 41167391, 42813230, 44458968, 46104602, 47750128, 49395541, 51040837,
    52686014, 54331067, 55975992, 57620785, 59265442, 60909960, 62554335, 64198563,
    65842639, 67486561, 69130324, 70773924, 72417357, 74060620, 75703709, 77346620,
    78989349, 80631892, 82274245, 83916404, 85558366, 87200127, 88841683, 90483029,
    92124163, 93765079, 95405776, 97046247, 98686491, 100326502, 101966277, 103605812,
    105245103, 106884147, 108522939, 110161476, 111799753, 113437768, 115075515, 116712992,
    118350194, 119987118, 121623759, 123260114, 124896179, 126531950, 128167423, 129802595,
    131437462, 133072019, 134706263, 136340190, 137973796, 139607077, 141240030, 142872651,
    144504935, 146136880, 147768480, 149399733, 151030634, 152661180, 154291367, 155921191,
    157550647, 159179733, 160808445, 162436778, 164064728, 165692293, 167319468, 168946249,
    170572633, 172198615, 173824192, 175449360, 177074115, 178698453, 180322371, 181945865,
    183568930, 185191564, 186813762, 188435520, 190056834, 191677702, 193298119, 194918080,
    196537583, 198156624, 199775198, 201393302, 203010932, 204628085, 206244756, 207860942,
    209476638, 211091842, 212706549, 214320755, 215934457, 217547651, 219160334, 220772500,
    222384147, 223995270, 225605867, 227215933, 228825464, 230434456, 232042906, 233650811,
    235258165, 236864966, 238471210, 240076892, 241682010, 243286558, 244890535, 246493935,
    248096755, 249698991, 251300640, 252901697, 254502159, 256102022, 257701283, 259299937,
    260897982, 262495412, 264092224, 265688415, 267283981, 268878918, 270473223, 272066891,
    273659918, 275252302, 276844038, 278435122, 280025552, 281615322, 283204430, 284792871,
    286380643, 287967740, 289554160, 291139898, 292724951, 294309316, 295892988, 297475964,
    299058239, 300639811, 302220676, 303800829, 305380268, 306958988, 308536985, 310114257,
    311690799, 313266607, 314841679, 316416009, 317989595, 319562433, 321134518, 322705848,
    324276419, 325846226, 327415267, 328983538, 330551034, 332117752, 333683689, 335248841,
    336813204, 338376774, 339939549, 341501523, 343062693, 344623057, 346182609, 347741347,
    349299266, 350856364, 352412636, 353968079, 355522689, 357076462, 358629395, 360181484,
    361732726, 363283116, 364832652, 366381329, 367929144, 369476093, 371022173, 372567379,
    374111709, 375655159, 377197725, 378739403, 380280190, 381820082, 383359076, 384897167,
    386434353, 387970630, 389505993, 391040440, 392573967, 394106570, 395638246, 397168991,
    398698801, 400227673, 401755603, 403282588, 404808624, 406333708, 407857835, 409381002,
    410903207, 412424444, 413944711, 415464004, 416982319, 418499653, 420016002, 421531363,
    423045732, 424559105, 426071480, 427582852, 429093217, 430602573, 432110916, 433618242,
    435124548, 436629829, 438134084, 439637307, 441139496, 442640647, 444140756, 445639820,
    447137835, 448634799, 450130706, 451625555, 453119340, 454612060, 456103710, 457594286,
    459083786, 460572205, 462059541, 463545789, 465030947, 466515010, 467997976, 469479840,
    470960600, 472440251, 473918791, 475396216, 476872522, 478347705, 479821764, 481294693,
    482766489, 484237150, 485706671, 487175049, 488642281, 490108363, 491573292, 493037064,
    494499676, 495961124, 497421405, 498880516, 500338453, 501795212, 503250791, 504705185,
    506158392, 507610408, 509061229, 510510853, 511959275, 513406493, 514852502, 516297300,
    517740883, 519183248, 520624391, 522064309, 523502998, 524940456, 526376678, 527811662,
    529245404, 530677900, 532109148, 533539144, 534967884, 536395365, 537821584, 539246538,
    540670223, 542092635, 543513772, 544933630, 546352205, 547769495, 549185496, 550600205,
    552013618, 553425732, 554836544, 556246051, 557654248, 559061133, 560466703, 561870954,
    563273883, 564675486, 566075761, 567474703, 568872310, 570268579, 571663506, 573057087,
    574449320, 575840202, 577229728, 578617896, 580004702, 581390144, 582774218, 584156920,
    585538248, 586918198, 588296766, 589673951, 591049748, 592424154, 593797166, 595168781,
    596538995, 597907806, 599275210, 600641203, 602005783, 603368947, 604730691, 606091012,
    607449906, 608807372, 610163404, 611518001, 612871159, 614222875, 615573145, 616921967,
    618269338, 619615253, 620959711, 622302707, 623644239, 624984303, 626322897, 627660017,
    628995660, 630329823, 631662503, 632993696, 634323400, 635651611, 636978327, 638303543,
    639627258, 640949467, 642270169, 643589359, 644907034, 646223192, 647537830, 648850943,
    650162530, 651472587, 652781111, 654088099, 655393548, 656697454, 657999816, 659300629,
    660599890, 661897597, 663193747, 664488336, 665781362, 667072820, 668362709, 669651026,
    670937767, 672222928, 673506508, 674788504, 676068911, 677347728, 678624950, 679900576,
    681174602, 682447025, 683717842, 684987051, 686254647, 687520629, 688784993, 690047736,
    691308855, 692568348, 693826211, 695082441, 696337036, 697589992, 698841307, 700090977,
    701339000, 702585372, 703830092, 705073155, 706314559, 707554301, 708792378, 710028787,
    711263525, 712496590, 713727978, 714957687, 716185713, 717412054, 718636707, 719859669,
    721080937, 722300508, 723518380, 724734549, 725949013, 727161768, 728372813, 729582143,
    730789757, 731995651, 733199822, 734402269, 735602987, 736801974, 737999228, 739194745,
    740388522, 741580558, 742770848, 743959390, 745146182, 746331221, 747514503, 748696026,
    749875788, 751053785, 752230015, 753404474, 754577161, 755748072, 756917205, 758084557,
    759250125, 760413906, 761575898, 762736098, 763894504, 765051111, 766205919, 767358923,
    768510122, 769659512, 770807092, 771952857, 773096806, 774238936, 775379244, 776517728,
    777654384, 778789210, 779922204, 781053363, 782182683, 783310163, 784435800, 785559591,
    786681534, 787801625, 788919863, 790036244, 791150767, 792263427, 793374223, 794483153,
    795590213, 796695401, 797798714, 798900150, 799999706, 801097379, 802193167, 803287068,
    804379079, 805469196, 806557419, 807643743, 808728167, 809810688, 810891304, 811970011,
    813046808, 814121692, 815194659, 816265709, 817334838, 818402043, 819467323, 820530675,
    821592095, 822651583, 823709135, 824764748, 825818421, 826870150, 827919934, 828967769,
    830013654, 831057586, 832099562, 833139580, 834177638, 835213733, 836247863, 837280024,
    838310216, 839338435, 840364679, 841388945, 842411232, 843431536, 844449856, 845466188,
    846480531, 847492882, 848503239, 849511600, 850517961, 851522321, 852524677, 853525028,
    854523370, 855519701, 856514019, 857506321, 858496606, 859484870, 860471112, 861455330,
    862437520, 863417681, 864395810, 865371905, 866345964, 867317984, 868287963, 869255900,
    870221790, 871185633, 872147426, 873107167, 874064853, 875020483, 875974054, 876925563,
    877875009, 878822389, 879767701, 880710943, 881652112, 882591207, 883528225, 884463164,
    885396022, 886326796, 887255485, 888182086, 889106597, 890029016, 890949341, 891867569,
    892783698, 893697727, 894609652, 895519473, 896427186, 897332790, 898236282, 899137661,
    900036924, 900934069, 901829095, 902721998, 903612776, 904501429, 905387953, 906272347,
    907154608, 908034735, 908912725, 909788576, 910662286, 911533853, 912403276, 913270551,
    914135678, 914998653, 915859476, 916718143, 917574653, 918429004, 919281194, 920131221,
    920979082, 921824777, 922668302, 923509656, 924348837, 925185843, 926020672, 926853322,
    927683790, 928512076, 929338177, 930162092, 930983817, 931803352, 932620694, 933435842,
    934248793, 935059546, 935868098, 936674448, 937478595, 938280535, 939080267, 939877790,
    940673101, 941466198, 942257081, 943045745, 943832191, 944616416, 945398418, 946178196,
    946955747, 947731070, 948504163, 949275023, 950043650, 950810042, 951574196, 952336111,
    953095785, 953853216, 954608403, 955361344, 956112036, 956860479, 957606670, 958350608,
    959092290, 959831716, 960568883, 961303790, 962036435, 962766816, 963494932, 964220780,
    964944360, 965665669, 966384706, 967101468, 967815955, 968528165, 969238095, 969945745,
    970651112, 971354196, 972054994, 972753504, 973449725, 974143656, 974835295, 975524639,
    976211688, 976896441, 977578894, 978259047, 978936898, 979612445, 980285688, 980956623,
    981625251, 982291568, 982955574, 983617267, 984276646, 984933708, 985588453, 986240879,
    986890984, 987538766, 988184225, 988827359, 989468165, 990106644, 990742793, 991376610,
    992008094, 992637245, 993264059, 993888536, 994510675, 995130473, 995747930, 996363043,
    996975812, 997586236, 998194311, 998800038, 999403415, 1000004439, 1000603111, 1001199428,
    1001793390, 1002384994, 1002974239, 1003561124, 1004145648, 1004727809, 1005307605, 1005885036,
    1006460100, 1007032796, 1007603122, 1008171077, 1008736660, 1009299870, 1009860704, 1010419162,
    1010975242, 1011528943, 1012080264, 1012629204, 1013175761, 1013719934, 1014261721, 1014801122,
    1015338134, 1015872758, 1016404991, 1016934832, 1017462281, 1017987335, 1018509994, 1019030256,
    1019548121, 1020063586, 1020576651, 1021087314, 1021595575, 1022101432, 1022604883, 1023105929,
    1023604567, 1024100796, 1024594615, 1025086024, 1025575020, 1026061603, 1026545772, 1027027525,
    1027506862, 1027983780, 1028458280, 1028930359, 1029400018, 1029867254, 1030332067, 1030794455,
    1031254418, 1031711954, 1032167062, 1032619742, 1033069992, 1033517810, 1033963197, 1034406151,
    1034846671, 1035284755, 1035720404, 1036153615, 1036584389, 1037012723, 1037438617, 1037862069,
    1038283080, 1038701647, 1039117770, 1039531448, 1039942680, 1040351465, 1040757802, 1041161689,
    1041563127, 1041962114, 1042358649, 1042752731, 1043144360, 1043533534, 1043920252, 1044304514,
    1044686319, 1045065665, 1045442553, 1045816980, 1046188946, 1046558451, 1046925492, 1047290071,
    1047652185, 1048011834, 1048369016, 1048723732, 1049075980, 1049425759, 1049773069, 1050117909,
    1050460278, 1050800175, 1051137599, 1051472550, 1051805027, 1052135029, 1052462555, 1052787604,
    1053110176, 1053430270, 1053747885, 1054063021, 1054375676, 1054685850, 1054993543, 1055298753,
    1055601479, 1055901722, 1056199480, 1056494753, 1056787540, 1057077840, 1057365653, 1057650977,
    1057933813, 1058214159, 1058492016, 1058767381, 1059040255, 1059310638, 1059578527, 1059843923,
    1060106826, 1060367233, 1060625146, 1060880563, 1061133483, 1061383907, 1061631833, 1061877261,
    1062120190, 1062360620, 1062598550, 1062833980, 1063066909, 1063297336, 1063525261, 1063750684,
    1063973603, 1064194019, 1064411931, 1064627338, 1064840240, 1065050636, 1065258526, 1065463909,
    1065666786, 1065867154, 1066065015, 1066260367, 1066453210, 1066643544, 1066831367, 1067016680,
    1067199483, 1067379774, 1067557554, 1067732821, 1067905576, 1068075818, 1068243547, 1068408763,
    1068571464, 1068731650, 1068889322, 1069044479, 1069197120, 1069347245, 1069494854, 1069639946,
    1069782521, 1069922579, 1070060120, 1070195142, 1070327646, 1070457632, 1070585099, 1070710046,
    1070832474, 1070952382, 1071069770, 1071184638, 1071296985, 1071406812, 1071514117, 1071618901,
    1071721163, 1071820903, 1071918122, 1072012818, 1072104991, 1072194642, 1072281769, 1072366374,
    1072448455, 1072528012, 1072605046, 1072679556, 1072751542, 1072821003, 1072887940, 1072952352,
    1073014240, 1073073603, 1073130440, 1073184753, 1073236540, 1073285802, 1073332538, 1073376748,
    1073418433, 1073457592, 1073494225, 1073528332, 1073559913, 1073588967, 1073615496, 1073639498,
    1073660973, 1073679922, 1073696345, 1073710241, 1073721611, 1073730454, 1073736771, 1073740561,
    1073741824,
};
// atan(2^-i) in Q30, i = 0..15 (generated offline).
constexpr int64_t kAtanPow2Q30[16] = {843314857, 497837829, 263043837, 133525159,
                                      67021687,  33543516,  16775851,  8388437,
                                      4194283,   2097149,   1048576,   524288,
                                      262144,    131072,    65536,     32768};

constexpr u128 UAbs(i128 v) { return v < 0 ? static_cast<u128>(-v) : static_cast<u128>(v); }

constexpr int BitLength(u128 v) {
  const auto hi = static_cast<uint64_t>(v >> 64);
  if (hi != 0) return 128 - std::countl_zero(hi);
  return 64 - std::countl_zero(static_cast<uint64_t>(v));
}

uint64_t ISqrt128(u128 n) {
  if ((n >> 64) == 0) return FPMath::FloorSqrt(static_cast<uint64_t>(n));
  // Start from the root of the top 62 or 63 bits, rounded up so the iteration
  // comes down onto the floor from above; it is then one or two steps away.
  const int shift = (BitLength(n) - 61) & ~1;
  u128 x = static_cast<u128>(FPMath::FloorSqrt(static_cast<uint64_t>(n >> shift)) + 1) << (shift / 2);
  // That start is above the root ((r + 1)^2 exceeds the top bits), so at
  // least one step is due; as in FloorSqrt, each step stays at or above the
  // floor and falls while above it, so the first x whose square fits is the
  // floor, found with a product rather than one more division.
  do {
    x = (x + n / x) >> 1;
  } while ((x >> 64) != 0 || x * x > n);
  return static_cast<uint64_t>(x);
}

// Shifts with rounding to nearest (halves away from zero), for values of either sign.
constexpr i128 RoundShift(i128 v, int shift) {
  const i128 half = i128{1} << (shift - 1);
  if (v >= 0) return (v + half) >> shift;
  // The magnitude in unsigned arithmetic: the most negative value (a wrapped
  // sum of products) has none as a signed one. Any other value gives what
  // the signed form gives.
  return -static_cast<i128>((u128{0} - static_cast<u128>(v) + static_cast<u128>(half)) >> shift);
}

using fp_detail::RoundShift64;

constexpr int64_t SaturateToInt64(i128 v) {
  if (v > INT64_MAX) return INT64_MAX;
  if (v < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Scales the vector so its largest component has 31 bits (so the square sum
// of up to four fits 64 bits), then divides by the length: each result is the
// component over the length in Q30 (absolute error below 2^-29), truncated
// toward zero so the result's length never exceeds one. False for zero.
// NormalizeQ30's steps on components that fit 64 bits (up to four): the
// magnitudes fit 64 bits (that of INT64_MIN too, unsigned), so the same
// integers come out without 128-bit shifts.
// A template on the count, so each size gets its loops unrolled; inlined,
// so its arrays stay in registers.
template <int count>
[[gnu::always_inline]] inline bool NormalizeQ30Narrow(const int64_t* in, int64_t* out) {
  // Worked on the magnitudes: the largest one's bit length is that of them
  // all or-ed, the squares of the scaled magnitudes are those of the signed
  // values, and a quotient truncated toward zero has the dividend's sign.
  uint64_t a[count];
  uint64_t all = 0;
  for (int i = 0; i < count; ++i) {
    a[i] = in[i] < 0 ? 0 - uint64_t(in[i]) : uint64_t(in[i]);
    all |= a[i];
  }
  if (all == 0) return false;
  const int shift = int(std::bit_width(all)) - 31;
  if (shift > 0) {
    for (int i = 0; i < count; ++i) a[i] >>= shift;
  } else {
    for (int i = 0; i < count; ++i) a[i] <<= -shift;
  }
  uint64_t sum = 0;
  for (int i = 0; i < count; ++i) sum += a[i] * a[i];
  const uint64_t length = FPMath::FloorSqrt(sum);
  for (int i = 0; i < count; ++i) {
    const auto q = static_cast<int64_t>((a[i] << 30) / length);
    out[i] = in[i] < 0 ? -q : q;
  }
  return true;
}

bool NormalizeQ30(const i128* in, int count, int64_t* out) {
  if (count <= 4) {
    bool narrow = true;
    for (int i = 0; i < count; ++i) narrow &= in[i] >= INT64_MIN && in[i] <= INT64_MAX;
    if (narrow) {
      int64_t n[4];
      for (int i = 0; i < count; ++i) n[i] = static_cast<int64_t>(in[i]);
      switch (count) {
        case 1: return NormalizeQ30Narrow<1>(n, out);
        case 2: return NormalizeQ30Narrow<2>(n, out);
        case 3: return NormalizeQ30Narrow<3>(n, out);
        default: return NormalizeQ30Narrow<4>(n, out);
      }
    }
  }
  u128 largest = 0;
  for (int i = 0; i < count; ++i) {
    const u128 a = UAbs(in[i]);
    if (a > largest) largest = a;
  }
  if (largest == 0) return false;
  const int shift = BitLength(largest) - 31;
  int64_t scaled[4];
  uint64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    // Scale the magnitude so a vector and its negation normalise alike.
    const u128 a = UAbs(in[i]);
    const auto m = static_cast<int64_t>(shift > 0 ? a >> shift : a << -shift);
    scaled[i] = in[i] < 0 ? -m : m;
    sum += static_cast<uint64_t>(scaled[i] * scaled[i]);
  }
  const auto length = static_cast<int64_t>(FPMath::FloorSqrt(sum));
  for (int i = 0; i < count; ++i) out[i] = (scaled[i] << 30) / length;
  return true;
}

// Length of a vector of wide components (floor of the root when the squares
// fit, else computed on a scaled copy).
u128 Hypot(const i128* in, int count) {
  u128 largest = 0;
  for (int i = 0; i < count; ++i) {
    const u128 a = UAbs(in[i]);
    if (a > largest) largest = a;
  }
  // Components below 2^31 (up to four): the squares and their sum fit 64
  // bits, so the same root comes from 64-bit arithmetic.
  if (largest < (u128{1} << 31) && count <= 4) {
    uint64_t sum = 0;
    for (int i = 0; i < count; ++i) {
      const auto a = static_cast<uint64_t>(UAbs(in[i]));
      sum += a * a;
    }
    return FPMath::FloorSqrt(sum);
  }
  const int shift = BitLength(largest) > 62 ? BitLength(largest) - 62 : 0;
  u128 sum = 0;
  for (int i = 0; i < count; ++i) {
    const u128 a = UAbs(in[i]) >> shift;
    sum += a * a;
  }
  return static_cast<u128>(ISqrt128(sum)) << shift;
}

// Hypot of up to four components that fit 64 bits: below 2^31 each, the
// squares and their sum fit 64 bits, as in Hypot's own short road.
template <int count>
u128 HypotNarrow(const int64_t* in) {
  constexpr uint64_t kSmall = uint64_t{1} << 31;
  uint64_t a[count];
  bool small = true;
  for (int i = 0; i < count; ++i) {
    a[i] = in[i] < 0 ? 0 - uint64_t(in[i]) : uint64_t(in[i]);
    small &= a[i] < kSmall;
  }
  if (small) {
    uint64_t sum = 0;
    for (int i = 0; i < count; ++i) sum += a[i] * a[i];
    return FPMath::FloorSqrt(sum);
  }
  i128 wide[count];
  for (int i = 0; i < count; ++i) wide[i] = in[i];
  return Hypot(wide, count);
}

// Fraction of a turn in 2^32 units of an angle whose value is `value` / 2^fractionBits
// radians. extraShift 1 gives the turn fraction of half the angle. The product
// wraps modulo 2^128, which removes whole turns exactly.
uint32_t TurnOf(int64_t value, int fractionBits, int extraShift = 0) {
  const u128 product = static_cast<u128>(static_cast<i128>(value)) * kTurnsPerRadianQ96;
  return static_cast<uint32_t>(product >> (64 + fractionBits + extraShift));
}

// Inlined (with SinOfTurn and CosOfTurn) into each caller: a yaw's
// quaternion, the commonest use, takes both in one go.
[[gnu::always_inline]] inline int64_t QuarterSine(uint32_t withinQuarter) {  // withinQuarter in [0, 2^30]
  const uint32_t index = withinQuarter >> 20;
  const int64_t fraction = withinQuarter & 0xFFFFF;
  const int64_t base = kSinQuarterQ30[index];
  if (fraction == 0) return base;
  return base + (((kSinQuarterQ30[index + 1] - base) * fraction) >> 20);
}

// Sine in Q30 of a turn fraction.
[[gnu::always_inline]] inline int64_t SinOfTurn(uint32_t turn) {
  const uint32_t quadrant = turn >> 30;
  const uint32_t within = turn & ((uint32_t{1} << 30) - 1);
  switch (quadrant) {
    case 0: return QuarterSine(within);
    case 1: return QuarterSine((uint32_t{1} << 30) - within);
    case 2: return -QuarterSine(within);
    default: return -QuarterSine((uint32_t{1} << 30) - within);
  }
}

[[gnu::always_inline]] inline int64_t CosOfTurn(uint32_t turn) { return SinOfTurn(turn + (uint32_t{1} << 30)); }

// SinOfTurn(turn) and CosOfTurn(turn) at once. Both read the quarter wave at
// the position within the quadrant (a) and at its mirror (b): by quadrant the
// sine is a, b, -a, -b and the cosine (the sine a quadrant on) b, -a, -b, a.
// So two table reads and no branch on the quadrant give both.
struct SineCosine {
  int64_t sin, cos;
};
[[gnu::always_inline]] inline SineCosine SinCosOfTurn(uint32_t turn) {
  const uint32_t quadrant = turn >> 30;
  const uint32_t within = turn & ((uint32_t{1} << 30) - 1);
  const int64_t a = QuarterSine(within), b = QuarterSine((uint32_t{1} << 30) - within);
  const bool odd = quadrant & 1;
  const int64_t s = odd ? b : a, c = odd ? a : b;
  // Negated: the sine in the lower half turn (quadrants 2, 3), the cosine in
  // the left half (1, 2).
  const int64_t sinSign = -int64_t(quadrant >> 1), cosSign = -int64_t(((quadrant + 1) >> 1) & 1);
  return {(s ^ sinSign) - sinSign, (c ^ cosSign) - cosSign};
}

// One CORDIC step: turn toward the x axis, clockwise while y > 0. Written
// without a branch, since the direction is as good as random and
// mispredictions dominate. The step's sign (+1 or -1) multiplies: one
// product where negating by a mask takes two operations, and the same
// integers (modulo 2^64, as the two's complement negation is).
template <int i>
[[gnu::always_inline]] constexpr void CordicStep(int64_t& X, int64_t& Y, int64_t& angle) {
  const uint64_t sign = uint64_t(int64_t(Y > 0) * 2 - 1);
  const auto dx = int64_t(uint64_t(X >> i) * sign);
  const auto dy = int64_t(uint64_t(Y >> i) * sign);
  X += dy;
  Y -= dx;
  angle += int64_t(uint64_t(kAtanPow2Q30[i]) * sign);
}
// The 16 steps written out, so that each shift and angle is a constant.
template <int... i>
[[gnu::always_inline]] constexpr void CordicSteps(int64_t& X, int64_t& Y, int64_t& angle,
                                                 std::integer_sequence<int, i...>) {
  (CordicStep<i>(X, Y, angle), ...);
}

// Atan2Q30 on (x, y) scaled so the larger size has 60 bits.
constexpr int64_t Atan2Scaled(int64_t Y, int64_t X) {
  int64_t angle = 0;
  if (X < 0) {
    angle = Y >= 0 ? kPiQ30 : -kPiQ30;
    X = -X;
    Y = -Y;
  }
  CordicSteps(X, Y, angle, std::make_integer_sequence<int, 16>{});
  // The rest is below 2^-15 rad, where atan(y / x) == y / x to within 2^-46.
  return angle + Y / (X >> 30);
}

// Angle of (x, y) in Q30 radians, in [-pi, pi].
constexpr int64_t Atan2Q30(i128 y, i128 x) {
  if (x == 0 && y == 0) return 0;
  // Both within 64 bits (every caller's common case): the same scaling on
  // 64-bit magnitudes. A shift right of either sign is the 128-bit one's
  // floor, and a shift left keeps the size below 2^60.
  if (x == static_cast<int64_t>(x) && y == static_cast<int64_t>(y)) {
    const auto nx = static_cast<int64_t>(x), ny = static_cast<int64_t>(y);
    const uint64_t ax = nx < 0 ? 0 - uint64_t(nx) : uint64_t(nx);
    const uint64_t ay = ny < 0 ? 0 - uint64_t(ny) : uint64_t(ny);
    const int shift = int(std::bit_width(ax | ay)) - 60;
    if (shift > 0) return Atan2Scaled(ny >> shift, nx >> shift);
    return Atan2Scaled(int64_t(uint64_t(ny) << -shift), int64_t(uint64_t(nx) << -shift));
  }
  const u128 largest = UAbs(x) > UAbs(y) ? UAbs(x) : UAbs(y);
  const int shift = BitLength(largest) - 60;
  return Atan2Scaled(static_cast<int64_t>(shift > 0 ? y >> shift : y << -shift),
                     static_cast<int64_t>(shift > 0 ? x >> shift : x << -shift));
}

// Q30 radians to an FP angle in (-Pi, Pi] as fp::Pi draws the border.
FP RadiansFromQ30(int64_t q30) {
  int64_t raw = static_cast<int64_t>(RoundShift(q30, 14));
  if (raw <= -fp::Pi.raw) raw += 2 * fp::Pi.raw;
  if (raw > fp::Pi.raw) raw -= 2 * fp::Pi.raw;
  return FP::FromRaw(raw);
}

// Q30 radians to degrees (raw Q16), exact to rounding.
constexpr int64_t DegreesRawFromQ30(int64_t q30) {
  return static_cast<int64_t>(RoundShift(static_cast<i128>(q30) * kRad2DegQ32, 46));
}

}  // namespace

// ---------------------------------------------------------------- scalars --

FP FPMath::InverseLerp(FP a, FP b, FP value) {
  if (a == b) return fp::Zero;
  const i128 t = (static_cast<i128>(value.raw - i128{a.raw}) << FP::kFractionBits) /
                 (static_cast<i128>(b.raw) - a.raw);
  if (t < 0) return fp::Zero;
  if (t > FP::kOneRaw) return fp::One;
  return FP::FromRaw(static_cast<int64_t>(t));
}

FP FPMath::Sqrt(FP x) {
  if (x.raw <= 0) return fp::Zero;
  return FP::FromRaw(
      static_cast<int64_t>(ISqrt128(static_cast<u128>(x.raw) << FP::kFractionBits)));
}

FP FPMath::Sin(FP radians) {
  return FP::FromRaw(static_cast<int64_t>(RoundShift(SinOfTurn(TurnOf(radians.raw, 16)), 14)));
}

FP FPMath::Cos(FP radians) {
  return FP::FromRaw(static_cast<int64_t>(RoundShift(CosOfTurn(TurnOf(radians.raw, 16)), 14)));
}

FP FPMath::Tan(FP radians) {
  const uint32_t turn = TurnOf(radians.raw, 16);
  const int64_t c = CosOfTurn(turn);
  if (c == 0) return fp::Zero;
  return FP::FromRaw((SinOfTurn(turn) << FP::kFractionBits) / c);
}

namespace {
// sqrt(1 - x^2) in Q32 for |x| <= 1 given in raw Q16.
int64_t CoSideQ32(int64_t raw) {
  const u128 rest = (u128{1} << 32) - static_cast<u128>(raw * raw);
  return static_cast<int64_t>(ISqrt128(rest << 32));
}
int64_t ClampUnitRaw(FP x) { return FPMath::Clamp(x, -fp::One, fp::One).raw; }
}  // namespace

FP FPMath::Asin(FP x) {
  const int64_t raw = ClampUnitRaw(x);
  return RadiansFromQ30(Atan2Q30(static_cast<i128>(raw) << 16, CoSideQ32(raw)));
}

FP FPMath::Acos(FP x) {
  const int64_t raw = ClampUnitRaw(x);
  return RadiansFromQ30(Atan2Q30(CoSideQ32(raw), static_cast<i128>(raw) << 16));
}

FP FPMath::Atan(FP x) { return RadiansFromQ30(Atan2Q30(x.raw, FP::kOneRaw)); }

FP FPMath::Atan2(FP y, FP x) { return RadiansFromQ30(Atan2Q30(y.raw, x.raw)); }

FP FPMath::NormalizeRadians(FP radians) {
  i128 m = (static_cast<i128>(radians.raw) << 40) % kTwoPiQ56;
  if (m > kPiQ56) m -= kTwoPiQ56;
  if (m <= -kPiQ56) m += kTwoPiQ56;
  int64_t raw = static_cast<int64_t>(RoundShift(m, 40));
  if (raw <= -fp::Pi.raw) raw = fp::Pi.raw;
  return FP::FromRaw(raw);
}

FP FPMath::DeltaAngleDegrees(FP from, FP to) {
  constexpr i128 kFull = i128{360} * FP::kOneRaw;
  i128 d = (static_cast<i128>(to.raw) - from.raw) % kFull;
  if (d < 0) d += kFull;
  if (d > kFull / 2) d -= kFull;
  return FP::FromRaw(static_cast<int64_t>(d));
}

// ---------------------------------------------------------------- vectors --

namespace {

FP MagnitudeOf(const i128* c, int count) {
  return FP::FromRaw(SaturateToInt64(static_cast<i128>(Hypot(c, count))));
}

template <int count>
FP MagnitudeOf(const int64_t* c) {
  return FP::FromRaw(SaturateToInt64(static_cast<i128>(HypotNarrow<count>(c))));
}

// Unit vector in Q30 of a vector of raw components; false for the zero vector.
// NormalizeQ30's steps on 64-bit components: the magnitudes fit 64 bits
// (that of INT64_MIN too, unsigned), so the same integers come out without
// 128-bit shifts. A vector along one axis (a floor's or a wall's normal, the
// common case) has that axis's sign in Q30, which is what the division gives.
bool UnitQ30(FPVector3 v, int64_t out[3]) {
  const int64_t in[3] = {v.X.raw, v.Y.raw, v.Z.raw};
  const int nonzero = (in[0] != 0) + (in[1] != 0) + (in[2] != 0);
  if (nonzero == 1) {
    for (int i = 0; i < 3; ++i) out[i] = in[i] == 0 ? 0 : (in[i] < 0 ? -kQ30One : kQ30One);
    return true;
  }
  return NormalizeQ30Narrow<3>(in, out);
}

FP TruncQ30ToFP(int64_t q30) { return FP::FromRaw(q30 / (int64_t{1} << 14)); }

}  // namespace

FP FPVector2::Magnitude() const {
  const int64_t c[2] = {X.raw, Y.raw};
  return MagnitudeOf<2>(c);
}

FPVector2 FPVector2::Normalized() const {
  const int64_t c[2] = {X.raw, Y.raw};
  int64_t u[2];
  if (!NormalizeQ30Narrow<2>(c, u)) return Zero();
  return {TruncQ30ToFP(u[0]), TruncQ30ToFP(u[1])};
}

FP FPVector2::Distance(FPVector2 a, FPVector2 b) {
  const i128 c[2] = {i128{a.X.raw} - b.X.raw, i128{a.Y.raw} - b.Y.raw};
  return MagnitudeOf(c, 2);
}

FP FPVector2::SignedAngleRadians(FPVector2 a, FPVector2 b) {
  const int64_t ca[2] = {a.X.raw, a.Y.raw};
  const int64_t cb[2] = {b.X.raw, b.Y.raw};
  int64_t ua[2], ub[2];
  if (!NormalizeQ30Narrow<2>(ca, ua) || !NormalizeQ30Narrow<2>(cb, ub)) return fp::Zero;
  const i128 cross = i128{ua[0]} * ub[1] - i128{ua[1]} * ub[0];
  const i128 dot = i128{ua[0]} * ub[0] + i128{ua[1]} * ub[1];
  return RadiansFromQ30(Atan2Q30(cross, dot));
}

FPVector2 FPVector2::Rotate(FPVector2 v, FP radians) {
  const uint32_t turn = TurnOf(radians.raw, 16);
  const i128 s = SinOfTurn(turn);
  const i128 c = CosOfTurn(turn);
  return {FP::FromRaw(SaturateToInt64(RoundShift(v.X.raw * c - v.Y.raw * s, 30))),
          FP::FromRaw(SaturateToInt64(RoundShift(v.X.raw * s + v.Y.raw * c, 30)))};
}

FPVector2 FPVector2::Lerp(FPVector2 a, FPVector2 b, FP t) {
  return LerpUnclamped(a, b, FPMath::Clamp01(t));
}

FPVector2 FPVector2::LerpUnclamped(FPVector2 a, FPVector2 b, FP t) {
  return {FPMath::LerpUnclamped(a.X, b.X, t), FPMath::LerpUnclamped(a.Y, b.Y, t)};
}

FP FPVector3::Magnitude() const {
  // HypotNarrow's short road, written out: magnitudes below 2^31 (any
  // offset of a map's size; their or is below it exactly when each is) make
  // the squares and their sum fit 64 bits, and the root needs no saturation.
  auto magnitude = [](FP c) { return c.raw < 0 ? 0 - uint64_t(c.raw) : uint64_t(c.raw); };
  const uint64_t x = magnitude(X), y = magnitude(Y), z = magnitude(Z);
  if ((x | y | z) < (uint64_t{1} << 31)) return FP::FromRaw(int64_t(FPMath::FloorSqrt(x * x + y * y + z * z)));
  const int64_t c[3] = {X.raw, Y.raw, Z.raw};
  return MagnitudeOf<3>(c);
}

FPVector3 FPVector3::Normalized() const {
  // Along one axis (a floor's or a wall's normal), UnitQ30 gives that
  // axis's sign in Q30, which truncates to exactly one.
  if ((X.raw != 0) + (Y.raw != 0) + (Z.raw != 0) == 1) {
    auto unit = [](FP c) { return c.raw == 0 ? fp::Zero : (c.raw < 0 ? -fp::One : fp::One); };
    return {unit(X), unit(Y), unit(Z)};
  }
  const int64_t in[3] = {X.raw, Y.raw, Z.raw};
  int64_t u[3];
  if (!NormalizeQ30Narrow<3>(in, u)) return Zero();
  return {TruncQ30ToFP(u[0]), TruncQ30ToFP(u[1]), TruncQ30ToFP(u[2])};
}

FP FPVector3::Distance(FPVector3 a, FPVector3 b) {
  const i128 c[3] = {i128{a.X.raw} - b.X.raw, i128{a.Y.raw} - b.Y.raw, i128{a.Z.raw} - b.Z.raw};
  return MagnitudeOf(c, 3);
}

FPVector3 FPVector3::Lerp(FPVector3 a, FPVector3 b, FP t) {
  return LerpUnclamped(a, b, FPMath::Clamp01(t));
}

FPVector3 FPVector3::LerpUnclamped(FPVector3 a, FPVector3 b, FP t) {
  return {FPMath::LerpUnclamped(a.X, b.X, t), FPMath::LerpUnclamped(a.Y, b.Y, t),
          FPMath::LerpUnclamped(a.Z, b.Z, t)};
}

namespace {
// v + unit * length, with the unit vector in Q30.
FPVector3 AddScaledUnit(FPVector3 v, const int64_t unit[3], FP length) {
  // A length below 2^32 keeps each product below 2^62: the same rounding in 64 bits.
  constexpr int64_t kNarrow = int64_t{1} << 32;
  if (length.raw < kNarrow && length.raw > -kNarrow) {
    auto step = [&](int i) { return FP::FromRaw(RoundShift64(unit[i] * length.raw, 30)); };
    return {v.X + step(0), v.Y + step(1), v.Z + step(2)};
  }
  auto step = [&](int i) {
    return FP::FromRaw(SaturateToInt64(RoundShift(i128{unit[i]} * length.raw, 30)));
  };
  return {v.X + step(0), v.Y + step(1), v.Z + step(2)};
}
}  // namespace

FPVector3 FPVector3::MoveTowards(FPVector3 current, FPVector3 target, FP maxDistanceDelta) {
  const FPVector3 toTarget = target - current;
  const FP distance = toTarget.Magnitude();
  if (distance == fp::Zero || (maxDistanceDelta >= fp::Zero && distance <= maxDistanceDelta)) {
    return target;
  }
  int64_t unit[3];
  UnitQ30(toTarget, unit);
  return AddScaledUnit(current, unit, maxDistanceDelta);
}

FPVector3 FPVector3::ClampMagnitude(FPVector3 v, FP maxLength) {
  // Components and limit below 2^31: the squares and their sum fit 64 bits.
  constexpr int64_t kNarrow = int64_t{1} << 31;
  auto narrow = [](FP c) { return c.raw < kNarrow && c.raw > -kNarrow; };
  if (narrow(v.X) && narrow(v.Y) && narrow(v.Z) && narrow(maxLength)) {
    const uint64_t sqr = uint64_t(v.X.raw * v.X.raw) + uint64_t(v.Y.raw * v.Y.raw) +
                         uint64_t(v.Z.raw * v.Z.raw);
    if (sqr <= uint64_t(maxLength.raw * maxLength.raw)) return v;
  } else {
    const u128 sqr = static_cast<u128>(i128{v.X.raw} * v.X.raw) +
                     static_cast<u128>(i128{v.Y.raw} * v.Y.raw) +
                     static_cast<u128>(i128{v.Z.raw} * v.Z.raw);
    const u128 limit = static_cast<u128>(i128{maxLength.raw} * maxLength.raw);
    if (sqr <= limit) return v;
  }
  int64_t unit[3];
  UnitQ30(v, unit);
  return AddScaledUnit(Zero(), unit, maxLength);
}

FPVector3 FPVector3::Project(FPVector3 v, FPVector3 onNormal) {
  int64_t n[3];
  if (!UnitQ30(onNormal, n)) return Zero();
  const i128 along = v.X.raw * i128{n[0]} + v.Y.raw * i128{n[1]} + v.Z.raw * i128{n[2]};  // Q46
  auto component = [&](int i) { return FP::FromRaw(SaturateToInt64(RoundShift(along * n[i], 60))); };
  return {component(0), component(1), component(2)};
}

FPVector3 FPVector3::ProjectOnPlane(FPVector3 v, FPVector3 planeNormal) {
  return v - Project(v, planeNormal);
}

namespace {
// Unsigned angle in Q30 radians between two vectors given as Q30 units, and
// the Q60 cross product for callers that need its direction.
int64_t AngleBetweenUnitsQ30(const int64_t a[3], const int64_t b[3], i128 cross[3]) {
  cross[0] = i128{a[1]} * b[2] - i128{a[2]} * b[1];
  cross[1] = i128{a[2]} * b[0] - i128{a[0]} * b[2];
  cross[2] = i128{a[0]} * b[1] - i128{a[1]} * b[0];
  const i128 dot = i128{a[0]} * b[0] + i128{a[1]} * b[1] + i128{a[2]} * b[2];
  return Atan2Q30(static_cast<i128>(Hypot(cross, 3)), dot);
}
}  // namespace

FP FPVector3::Angle(FPVector3 from, FPVector3 to) {
  int64_t a[3], b[3];
  if (!UnitQ30(from, a) || !UnitQ30(to, b)) return fp::Zero;
  i128 cross[3];
  const int64_t degrees = DegreesRawFromQ30(AngleBetweenUnitsQ30(a, b, cross));
  return FPMath::Clamp(FP::FromRaw(degrees), fp::Zero, FP::FromInt(180));
}

FP FPVector3::SignedAngle(FPVector3 from, FPVector3 to, FPVector3 axis) {
  int64_t a[3], b[3];
  if (!UnitQ30(from, a) || !UnitQ30(to, b)) return fp::Zero;
  i128 cross[3];
  const int64_t degrees = DegreesRawFromQ30(AngleBetweenUnitsQ30(a, b, cross));
  const FP angle = FPMath::Clamp(FP::FromRaw(degrees), fp::Zero, FP::FromInt(180));
  int64_t n[3];
  if (!UnitQ30(axis, n)) return angle;
  const i128 side = cross[0] * n[0] + cross[1] * n[1] + cross[2] * n[2];
  return side < 0 ? -angle : angle;
}

// ------------------------------------------------------------ quaternions --

namespace {

struct WideQuat {  // components of any common scale
  i128 x, y, z, w;
};

FP RoundedToFP(i128 v, int shift) { return FP::FromRaw(SaturateToInt64(RoundShift(v, shift))); }

WideQuat Product(FPQuaternion a, FPQuaternion b) {  // Q32
  const i128 ax = a.X.raw, ay = a.Y.raw, az = a.Z.raw, aw = a.W.raw;
  const i128 bx = b.X.raw, by = b.Y.raw, bz = b.Z.raw, bw = b.W.raw;
  return {aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
          aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz};
}

// The quaternion scaled to unit length in Q30; the identity for the zero quaternion.
void UnitQuatQ30(FPQuaternion q, int64_t out[4]) {
  const int64_t c[4] = {q.X.raw, q.Y.raw, q.Z.raw, q.W.raw};
  if (!NormalizeQ30Narrow<4>(c, out)) {
    out[0] = out[1] = out[2] = 0;
    out[3] = kQ30One;
  }
}

// A unit quaternion in Q16 from its Q30 components (each at most 2^30 in size,
// so the rounding fits 64 bits).
FPQuaternion QuatFromUnitQ30(const int64_t u[4]) {
  auto round = [](int64_t v) { return FP::FromRaw(RoundShift64(v, 14)); };
  return {round(u[0]), round(u[1]), round(u[2]), round(u[3])};
}

FPQuaternion QuatFromWide(const i128 c[4]) {
  int64_t u[4];
  if (!NormalizeQ30(c, 4, u)) return FPQuaternion::Identity();
  return QuatFromUnitQ30(u);
}

FPQuaternion QuatFromNarrow(const int64_t c[4]) {
  int64_t u[4];
  if (!NormalizeQ30Narrow<4>(c, u)) return FPQuaternion::Identity();
  return QuatFromUnitQ30(u);
}

// Half the rotation angle from a to b in Q30, in [0, pi/2], whatever the lengths.
int64_t HalfAngleQ30(FPQuaternion a, FPQuaternion b) {
  // Components below 2^30 (any rotation of sane size): each part of the
  // product is four products below 2^60, so it fits 64 bits, and the
  // length's squares (below 2^124) sum without the scaling Hypot takes
  // from 2^62 on: the same floor root.
  constexpr int64_t kSmall = int64_t{1} << 30;
  auto small = [](FPQuaternion q) {
    return q.X.raw < kSmall && q.X.raw > -kSmall && q.Y.raw < kSmall && q.Y.raw > -kSmall &&
           q.Z.raw < kSmall && q.Z.raw > -kSmall && q.W.raw < kSmall && q.W.raw > -kSmall;
  };
  if (small(a) && small(b)) {
    const int64_t ax = -a.X.raw, ay = -a.Y.raw, az = -a.Z.raw, aw = a.W.raw;  // the conjugate
    const int64_t bx = b.X.raw, by = b.Y.raw, bz = b.Z.raw, bw = b.W.raw;
    const int64_t x = aw * bx + ax * bw + ay * bz - az * by, y = aw * by - ax * bz + ay * bw + az * bx;
    const int64_t z = aw * bz + ax * by - ay * bx + az * bw, w = aw * bw - ax * bx - ay * by - az * bz;
    const u128 sum = static_cast<u128>(i128{x} * x) + static_cast<u128>(i128{y} * y) + static_cast<u128>(i128{z} * z);
    return Atan2Q30(static_cast<i128>(ISqrt128(sum)), w < 0 ? -w : w);
  }
  const WideQuat r = Product(a.Conjugate(), b);
  const i128 v[3] = {r.x, r.y, r.z};
  return Atan2Q30(static_cast<i128>(Hypot(v, 3)), r.w < 0 ? -r.w : r.w);
}

// Spherical interpolation with t in Q30 (any value), along the shorter arc;
// theta is HalfAngleQ30(a, b). Turning b round leaves it as it is (the
// product's every part changes sign; its w is taken by size, the rest by
// their length), so it is the same for the b taken here.
FPQuaternion SlerpQ30(FPQuaternion a, FPQuaternion b, int64_t tQ30, int64_t theta) {
  if (FPQuaternion::Dot(a, b) < fp::Zero) b = {-b.X, -b.Y, -b.Z, -b.W};
  int64_t ua[4], ub[4];
  UnitQuatQ30(b, ub);
  if (tQ30 == kQ30One) {
    // All the way (a turn toward a rotation within its step): on either road
    // below a's weight is exactly 0 (1 - t, or the sine of 0) and b's exactly
    // 2^30 (t, or the sine of theta over itself), so a's unit components
    // count for nothing.
    const int64_t c[4] = {ub[0] << 30, ub[1] << 30, ub[2] << 30, ub[3] << 30};
    return QuatFromNarrow(c);
  }
  UnitQuatQ30(a, ua);
  i128 wa, wb;  // Q30 weights
  const int64_t sinTheta = SinOfTurn(TurnOf(theta, 30));
  if (theta < (int64_t{1} << 10) || sinTheta == 0) {
    wa = kQ30One - tQ30;  // nearly equal rotations: a normalised lerp is exact enough
    wb = tQ30;
  } else {
    const auto angleA = static_cast<int64_t>((i128{kQ30One - tQ30} * theta) >> 30);
    const auto angleB = static_cast<int64_t>((i128{tQ30} * theta) >> 30);
    // A sine in Q30 is at most 2^30, so the dividends fit 64 bits.
    wa = (SinOfTurn(TurnOf(angleA, 30)) << 30) / sinTheta;
    wb = (SinOfTurn(TurnOf(angleB, 30)) << 30) / sinTheta;
  }
  // Weights up to 2^31 (t within [0, 1] keeps them near 2^30) times unit
  // components up to 2^30 + 1: each sum of two fits 64 bits.
  constexpr i128 kNarrowWeight = i128{1} << 31;
  if (wa <= kNarrowWeight && wa >= -kNarrowWeight && wb <= kNarrowWeight && wb >= -kNarrowWeight) {
    const auto na = static_cast<int64_t>(wa), nb = static_cast<int64_t>(wb);
    const int64_t c[4] = {na * ua[0] + nb * ub[0], na * ua[1] + nb * ub[1], na * ua[2] + nb * ub[2],
                          na * ua[3] + nb * ub[3]};
    return QuatFromNarrow(c);
  }
  const i128 c[4] = {wa * ua[0] + wb * ub[0], wa * ua[1] + wb * ub[1], wa * ua[2] + wb * ub[2],
                     wa * ua[3] + wb * ub[3]};
  return QuatFromWide(c);
}

FPQuaternion SlerpQ30(FPQuaternion a, FPQuaternion b, int64_t tQ30) {
  return SlerpQ30(a, b, tQ30, HalfAngleQ30(a, b));
}

FPQuaternion NlerpUnclamped(FPQuaternion a, FPQuaternion b, FP t) {
  // Rotations of sane size and a t of sane size (every turn toward an aim):
  // the dot's sign and the weighted sums fit 64 bits, so the same integers
  // come without 128-bit products.
  constexpr int64_t kSmall = int64_t{1} << 30;
  constexpr int64_t kSmallT = int64_t{1} << 24;
  auto small = [](FPQuaternion q) {
    return q.X.raw < kSmall && q.X.raw > -kSmall && q.Y.raw < kSmall && q.Y.raw > -kSmall &&
           q.Z.raw < kSmall && q.Z.raw > -kSmall && q.W.raw < kSmall && q.W.raw > -kSmall;
  };
  if (small(a) && small(b) && t.raw < kSmallT && t.raw > -kSmallT) {
    // |products| < 2^60, so the sum of four fits; its sign is the sign of Dot.
    const int64_t dot = a.X.raw * b.X.raw + a.Y.raw * b.Y.raw + a.Z.raw * b.Z.raw + a.W.raw * b.W.raw;
    if (dot < 0) b = {-b.X, -b.Y, -b.Z, -b.W};
    // |s|, |t| < 2^25 and components below 2^30: each sum stays below 2^56.
    const int64_t s = FP::kOneRaw - t.raw;
    const int64_t c[4] = {s * a.X.raw + t.raw * b.X.raw, s * a.Y.raw + t.raw * b.Y.raw,
                          s * a.Z.raw + t.raw * b.Z.raw, s * a.W.raw + t.raw * b.W.raw};
    return QuatFromNarrow(c);
  }
  if (FPQuaternion::Dot(a, b) < fp::Zero) b = {-b.X, -b.Y, -b.Z, -b.W};
  const i128 s = FP::kOneRaw - i128{t.raw};
  const i128 c[4] = {s * a.X.raw + i128{t.raw} * b.X.raw, s * a.Y.raw + i128{t.raw} * b.Y.raw,
                     s * a.Z.raw + i128{t.raw} * b.Z.raw, s * a.W.raw + i128{t.raw} * b.W.raw};
  return QuatFromWide(c);
}

// Quaternion in Q16 from half-angle sines and cosines in Q30 (q = yaw * pitch * roll).
// Each sine and cosine is at most 2^30 in size, so a product of two is at
// most 2^60 and fits 64 bits: the third factor alone widens, which is one
// 64 x 64 -> 128 product where three 128-bit factors took several.
FPQuaternion FromHalfAngles(int64_t sx, int64_t cx, int64_t sy, int64_t cy, int64_t sz, int64_t cz) {
  auto triple = [](int64_t a, int64_t b, int64_t c) { return i128{a * b} * c; };
  return {RoundedToFP(triple(cz, cy, sx) + triple(cx, sy, sz), 74),
          RoundedToFP(triple(cz, cx, sy) - triple(cy, sx, sz), 74),
          RoundedToFP(triple(cx, cy, sz) - triple(cz, sx, sy), 74),
          RoundedToFP(triple(cx, cy, cz) + triple(sx, sy, sz), 74)};
}

using fp_detail::NarrowRotation;
using fp_detail::NarrowVector;

}  // namespace

FPQuaternion operator*(FPQuaternion a, FPQuaternion b) {
  const WideQuat r = Product(a, b);
  return {RoundedToFP(r.x, 16), RoundedToFP(r.y, 16), RoundedToFP(r.z, 16), RoundedToFP(r.w, 16)};
}

FPVector3 fp_detail::RotateByNonIdentity(FPQuaternion q, FPVector3 v) {
  // Components below 2^30 (any rotation of sane size): the matrix entries fit
  // 64 bits, so each product is one 64 x 64 multiplication. The sums are the
  // same integers as below, so the result is too.
  // The common case first: a rotation of unit size and a vector of a map's
  // size (NarrowRotation, NarrowVector), where each dot and its rounding fit
  // 64 bits; the same integers as below.
  if (NarrowRotation(q) && NarrowVector(v)) {
    const int64_t vx = v.X.raw, vy = v.Y.raw, vz = v.Z.raw;
    // A turn about y alone: the same integers with two products a row.
    if (q.X.raw == 0 && q.Z.raw == 0) return FPYawTurn(q).Rotate(v);
    const int64_t x = q.X.raw, y = q.Y.raw, z = q.Z.raw, w = q.W.raw;
    constexpr int64_t kOne = int64_t{1} << 32;
    const int64_t xx = x * x, yy = y * y, zz = z * z;
    const int64_t xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    auto dot64 = [&](int64_t a, int64_t b, int64_t c) {
      return FP::FromRaw(RoundShift64(a * vx + b * vy + c * vz, 32));
    };
    return {dot64(kOne - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)),
            dot64(2 * (xy + wz), kOne - 2 * (xx + zz), 2 * (yz - wx)),
            dot64(2 * (xz - wy), 2 * (yz + wx), kOne - 2 * (xx + yy))};
  }
  constexpr int64_t kSmall = int64_t{1} << 30;
  auto small = [](FP c) { return c.raw < kSmall && c.raw > -kSmall; };
  if (small(q.X) && small(q.Y) && small(q.Z) && small(q.W)) {
    const int64_t x = q.X.raw, y = q.Y.raw, z = q.Z.raw, w = q.W.raw;
    constexpr int64_t kOne = int64_t{1} << 32;
    const int64_t xx = x * x, yy = y * y, zz = z * z;
    const int64_t xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    const int64_t vx = v.X.raw, vy = v.Y.raw, vz = v.Z.raw;
    auto dot = [](int64_t a, int64_t b, int64_t c, int64_t px, int64_t py, int64_t pz) {
      return i128{a} * px + i128{b} * py + i128{c} * pz;
    };
    return {RoundedToFP(dot(kOne - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy), vx, vy, vz), 32),
            RoundedToFP(dot(2 * (xy + wz), kOne - 2 * (xx + zz), 2 * (yz - wx), vx, vy, vz), 32),
            RoundedToFP(dot(2 * (xz - wy), 2 * (yz + wx), kOne - 2 * (xx + yy), vx, vy, vz), 32)};
  }
  // Unsigned 128-bit arithmetic wraps instead of overflowing: a quaternion of sane size gives the
  // exact integers, and a wild one from a restored state still gives a defined result.
  auto wide = [](FP c) { return static_cast<u128>(static_cast<i128>(c.raw)); };
  const u128 x = wide(q.X), y = wide(q.Y), z = wide(q.Z), w = wide(q.W);
  constexpr u128 kOneQ32 = u128{1} << 32;
  const u128 xx = x * x, yy = y * y, zz = z * z;
  const u128 xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
  const u128 vx = wide(v.X), vy = wide(v.Y), vz = wide(v.Z);
  auto signed128 = [](u128 u) { return static_cast<i128>(u); };
  return {RoundedToFP(signed128((kOneQ32 - 2 * (yy + zz)) * vx + 2 * (xy - wz) * vy + 2 * (xz + wy) * vz), 32),
          RoundedToFP(signed128(2 * (xy + wz) * vx + (kOneQ32 - 2 * (xx + zz)) * vy + 2 * (yz - wx) * vz), 32),
          RoundedToFP(signed128(2 * (xz - wy) * vx + 2 * (yz + wx) * vy + (kOneQ32 - 2 * (xx + yy)) * vz), 32)};
}

// The matrix's roads for a rotation or vector past the inline one's sizes.
FPVector3 FPRotationMatrix::RotateWide(FPVector3 v) const {
  if (!small_) return q_ * v;
  const int64_t vx = v.X.raw, vy = v.Y.raw, vz = v.Z.raw;
  auto row = [&](int i) {
    return RoundedToFP(i128{m_[i][0]} * vx + i128{m_[i][1]} * vy + i128{m_[i][2]} * vz, 32);
  };
  return {row(0), row(1), row(2)};
}

FPVector3 FPRotationMatrix::AxisWide(int i, FP s) const {
  if (!small_) {
    FPVector3 v;
    (i == 0 ? v.X : (i == 1 ? v.Y : v.Z)) = s;
    return q_ * v;
  }
  return {RoundedToFP(i128{m_[0][i]} * s.raw, 32), RoundedToFP(i128{m_[1][i]} * s.raw, 32),
          RoundedToFP(i128{m_[2][i]} * s.raw, 32)};
}

namespace {
// Out of line, so that the yaw road's few registers are all a call saves.
[[gnu::noinline]] FPQuaternion TurnOfThreeAngles(FP pitchX, FP yawY, FP rollZ) {
  const SineCosine x = SinCosOfTurn(TurnOf(pitchX.raw, 16, 1));
  const SineCosine y = SinCosOfTurn(TurnOf(yawY.raw, 16, 1));
  const SineCosine z = SinCosOfTurn(TurnOf(rollZ.raw, 16, 1));
  return FromHalfAngles(x.sin, x.cos, y.sin, y.cos, z.sin, z.cos);
}
}  // namespace

FPQuaternion FPQuaternion::EulerRadians(FP pitchX, FP yawY, FP rollZ) {
  if (pitchX.raw != 0 || rollZ.raw != 0) return TurnOfThreeAngles(pitchX, yawY, rollZ);
  // A turn about y alone (every character's facing): the other half-angles'
  // sines are 0 and their cosines exactly 1 in Q30, so FromHalfAngles' sums
  // come down to the yaw's own sine and cosine times 2^60, rounded by 74 bits.
  const SineCosine y = SinCosOfTurn(TurnOf(yawY.raw, 16, 1));
  return {fp::Zero, FP::FromRaw(RoundShift64(y.sin, 14)), fp::Zero, FP::FromRaw(RoundShift64(y.cos, 14))};
}

FPQuaternion FPQuaternion::Euler(FPVector3 degrees) {
  return EulerRadians(degrees.X * fp::Deg2Rad, degrees.Y * fp::Deg2Rad, degrees.Z * fp::Deg2Rad);
}

namespace {
// The angle of the x axis as Atan2Q30 finds it from the unit matrix's 2^60
// (its CORDIC steps leave a rest, so it is worked out once by the same steps),
// and that angle in ToEuler's degrees.
constexpr int64_t kXAxisAngleQ30 = Atan2Q30(0, i128{1} << 60);
constexpr FP EulerDegreesFromQ30(int64_t q30) {
  constexpr int64_t kFull = int64_t{360} * FP::kOneRaw;
  int64_t d = DegreesRawFromQ30(q30);
  if (d < 0) d += kFull;
  if (d >= kFull) d -= kFull;
  return FP::FromRaw(d);
}
constexpr FP kXAxisEulerDegrees = EulerDegreesFromQ30(kXAxisAngleQ30);
}  // namespace

namespace {
// What ToEuler and EulerYaw share: the entries of the unit quaternion's
// rotation matrix in Q60, from which the yaw follows (yawOnly: a turn about
// y alone, whose yaw alone needs an arctangent). The unit components are at
// most 2^30 + 1 in size and their squares sum to about 2^60, so every entry
// (two products, doubled) is below 2^62: 64-bit arithmetic gives the exact
// integers.
struct EulerMatrix {
  bool yawOnly;
  // Looking straight up or down (the pitch's cosine, the length of (m10,
  // m11), below 2^44): yaw and roll turn about the same axis; the yaw takes
  // it all.
  bool gimbal;
  int64_t m02, m22, m10, m11, m12, m00, m20;
};
[[gnu::always_inline]] inline EulerMatrix MatrixForEuler(FPQuaternion q) {
  int64_t u[4];
  if (q.X.raw == 0 && q.Z.raw == 0) {
    // A facing as Euler makes it: the zero components add nothing to the
    // length and divide to zero, so UnitQuatQ30 is the (y, w) pair's.
    const int64_t yw[2] = {q.Y.raw, q.W.raw};
    int64_t unit[2];
    if (!NormalizeQ30Narrow<2>(yw, unit)) unit[0] = 0, unit[1] = kQ30One;
    u[0] = u[2] = 0;
    u[1] = unit[0];
    u[3] = unit[1];
  } else {
    UnitQuatQ30(q, u);
  }
  EulerMatrix m{};
  if (u[0] == 0 && u[2] == 0) {
    // A turn about y alone (a character's facing): m12 and m10 are 0 and m11
    // is 2^60, so pitch and roll are the x axis's angle and only the yaw
    // needs its arctangent, of the same m02 and m22 as below.
    const int64_t y = u[1], w = u[3];
    m.yawOnly = true;
    m.m02 = 2 * (w * y);
    m.m22 = (int64_t{1} << 60) - 2 * (y * y);
    return m;
  }
  const int64_t x = u[0], y = u[1], z = u[2], w = u[3];
  m.yawOnly = false;
  m.m02 = 2 * (x * z + w * y);
  m.m22 = (int64_t{1} << 60) - 2 * (x * x + y * y);
  m.m10 = 2 * (x * y + w * z);
  m.m11 = (int64_t{1} << 60) - 2 * (x * x + z * z);
  m.m12 = 2 * (y * z - w * x);
  m.m00 = (int64_t{1} << 60) - 2 * (y * y + z * z);
  m.m20 = 2 * (x * z - w * y);
  // The floor of a root is below 2^44 exactly when the number is below
  // 2^88, and a root is at least the larger side: from 2^44 on, no gimbal.
  constexpr int64_t kEdge = int64_t{1} << 44;
  m.gimbal = m.m10 < kEdge && m.m10 > -kEdge && m.m11 < kEdge && m.m11 > -kEdge &&
             i128{m.m10} * m.m10 + i128{m.m11} * m.m11 < (i128{1} << 88);
  return m;
}
// The pitch's cosine: the length of (m10, m11), the floor of its root.
[[gnu::always_inline]] inline int64_t CosPitch(const EulerMatrix& m) {
  if (m.m10 == 0) return m.m11 < 0 ? -m.m11 : m.m11;
  return int64_t(ISqrt128(static_cast<u128>(i128{m.m10} * m.m10 + i128{m.m11} * m.m11)));
}
[[gnu::always_inline]] inline int64_t YawQ30(const EulerMatrix& m) {
  return !m.yawOnly && m.gimbal ? Atan2Q30(-m.m20, m.m00) : Atan2Q30(m.m02, m.m22);
}
}  // namespace

FPVector3 FPQuaternion::ToEuler() const {
  const EulerMatrix m = MatrixForEuler(*this);
  const int64_t yaw = YawQ30(m);
  if (m.yawOnly) return {kXAxisEulerDegrees, EulerDegreesFromQ30(yaw), kXAxisEulerDegrees};
  const int64_t pitch = Atan2Q30(-m.m12, CosPitch(m));
  const int64_t roll = m.gimbal ? 0 : Atan2Q30(m.m10, m.m11);
  return {EulerDegreesFromQ30(pitch), EulerDegreesFromQ30(yaw), EulerDegreesFromQ30(roll)};
}

FP FPQuaternion::EulerYaw() const { return EulerDegreesFromQ30(YawQ30(MatrixForEuler(*this))); }

FPQuaternion FPQuaternion::AngleAxis(FP degrees, FPVector3 axis) {
  int64_t n[3];
  if (!UnitQ30(axis, n)) return Identity();
  const uint32_t half = TurnOf((degrees * fp::Deg2Rad).raw, 16, 1);
  const i128 s = SinOfTurn(half);
  return {RoundedToFP(s * n[0], 44), RoundedToFP(s * n[1], 44), RoundedToFP(s * n[2], 44),
          RoundedToFP(CosOfTurn(half), 14)};
}

// Every integer below is bounded by the unit vectors' size: a component
// of a Q30 unit vector is at most 2^30 (the length is the floor of a root,
// at least each component), so each product of two is at most 2^60, the
// up axis's components (f x r, in Q30) at most 2^31, and every matrix sum
// below 2^33: all of it, and the quotients' dividends (below 2^63), fits
// 64 bits, where the 128-bit forms gave the same integers.
FPQuaternion FPQuaternion::LookRotation(FPVector3 forward, FPVector3 up) {
  int64_t f[3];
  if (!UnitQ30(forward, f)) return Identity();
  int64_t r[3];
  bool haveSide;
  // An up below 2^32 in size (every caller's) keeps up x f below 2^63.
  constexpr int64_t kNarrowUp = int64_t{1} << 32;
  auto narrow = [](FP c) { return c.raw < kNarrowUp && c.raw > -kNarrowUp; };
  if (narrow(up.X) && narrow(up.Y) && narrow(up.Z)) {
    const int64_t ux = up.X.raw, uy = up.Y.raw, uz = up.Z.raw;
    const int64_t side[3] = {uy * f[2] - uz * f[1], uz * f[0] - ux * f[2], ux * f[1] - uy * f[0]};
    haveSide = NormalizeQ30Narrow<3>(side, r);
  } else {
    const i128 side[3] = {i128{up.Y.raw} * f[2] - i128{up.Z.raw} * f[1],
                          i128{up.Z.raw} * f[0] - i128{up.X.raw} * f[2],
                          i128{up.X.raw} * f[1] - i128{up.Y.raw} * f[0]};
    haveSide = NormalizeQ30(side, 3, r);
  }
  if (!haveSide) {
    // Up is zero or parallel to forward: take the world right made square to
    // forward (a pure pitch when looking straight up or down), else world up.
    const int64_t rightSquare[3] = {(int64_t{1} << 60) - f[0] * f[0], -f[1] * f[0], -f[2] * f[0]};
    if (!NormalizeQ30Narrow<3>(rightSquare, r)) {
      const int64_t worldUpSide[3] = {f[2], 0, -f[0]};  // (0, 1, 0) x f
      NormalizeQ30Narrow<3>(worldUpSide, r);
    }
  }
  // f x r, in Q30 (an arithmetic shift, as the floor of the Q60 values).
  const int64_t u[3] = {(f[1] * r[2] - f[2] * r[1]) >> 30, (f[2] * r[0] - f[0] * r[2]) >> 30,
                        (f[0] * r[1] - f[1] * r[0]) >> 30};
  // Columns right, up, forward; m[row][column] in Q30.
  const int64_t m00 = r[0], m01 = u[0], m02 = f[0];
  const int64_t m10 = r[1], m11 = u[1], m12 = f[1];
  const int64_t m20 = r[2], m21 = u[2], m22 = f[2];
  const int64_t trace = m00 + m11 + m22;
  // The root's argument is positive on every branch (the branch's diagonal
  // entry is the largest, and the trace is not), below 2^63.
  auto twiceRoot = [](int64_t diagonal) {
    return 2 * static_cast<int64_t>(FPMath::FloorSqrt(static_cast<uint64_t>(kQ30One + diagonal) << 30));
  };
  int64_t q[4];  // x, y, z, w in any common scale
  if (trace > 0) {
    const int64_t s = twiceRoot(trace);
    q[0] = ((m21 - m12) << 30) / s;
    q[1] = ((m02 - m20) << 30) / s;
    q[2] = ((m10 - m01) << 30) / s;
    q[3] = s / 4;
  } else if (m00 > m11 && m00 > m22) {
    const int64_t s = twiceRoot(m00 - m11 - m22);
    q[0] = s / 4;
    q[1] = ((m01 + m10) << 30) / s;
    q[2] = ((m02 + m20) << 30) / s;
    q[3] = ((m21 - m12) << 30) / s;
  } else if (m11 > m22) {
    const int64_t s = twiceRoot(m11 - m00 - m22);
    q[0] = ((m01 + m10) << 30) / s;
    q[1] = s / 4;
    q[2] = ((m12 + m21) << 30) / s;
    q[3] = ((m02 - m20) << 30) / s;
  } else {
    const int64_t s = twiceRoot(m22 - m00 - m11);
    q[0] = ((m02 + m20) << 30) / s;
    q[1] = ((m12 + m21) << 30) / s;
    q[2] = s / 4;
    q[3] = ((m10 - m01) << 30) / s;
  }
  return QuatFromNarrow(q);
}

FP FPQuaternion::Dot(FPQuaternion a, FPQuaternion b) {
  const i128 sum = i128{a.X.raw} * b.X.raw + i128{a.Y.raw} * b.Y.raw + i128{a.Z.raw} * b.Z.raw +
                   i128{a.W.raw} * b.W.raw;
  return FP::FromRaw(SaturateToInt64(sum >> FP::kFractionBits));
}

FP FPQuaternion::Angle(FPQuaternion a, FPQuaternion b) {
  const int64_t degrees = DegreesRawFromQ30(2 * HalfAngleQ30(a, b));
  return FPMath::Clamp(FP::FromRaw(degrees), fp::Zero, FP::FromInt(180));
}

FPQuaternion FPQuaternion::RotateTowards(FPQuaternion from, FPQuaternion to, FP maxDegreesDelta) {
  // Angle's half angle, found once: the slerp needs the same one.
  const int64_t half = HalfAngleQ30(from, to);
  const FP angle = FPMath::Clamp(FP::FromRaw(DegreesRawFromQ30(2 * half)), fp::Zero, FP::FromInt(180));
  if (angle == fp::Zero) return to;
  // A limit below 2^33 in size keeps the scaled dividend in 64 bits.
  constexpr int64_t kNarrow = int64_t{1} << 33;
  const int64_t limit = maxDegreesDelta.raw;
  const i128 t = limit < kNarrow && limit > -kNarrow ? i128{(limit << 30) / angle.raw}
                                                    : (i128{limit} << 30) / angle.raw;
  return SlerpQ30(from, to, t > kQ30One ? kQ30One : SaturateToInt64(t), half);
}

FPQuaternion FPQuaternion::Slerp(FPQuaternion a, FPQuaternion b, FP t) {
  return SlerpQ30(a, b, FPMath::Clamp01(t).raw << 14);
}

FPQuaternion FPQuaternion::Lerp(FPQuaternion a, FPQuaternion b, FP t) {
  return NlerpUnclamped(a, b, FPMath::Clamp01(t));
}

FPQuaternion FPQuaternion::LerpUnclamped(FPQuaternion a, FPQuaternion b, FP t) {
  return NlerpUnclamped(a, b, t);
}

FPQuaternion FPQuaternion::Normalized() const {
  const int64_t c[4] = {X.raw, Y.raw, Z.raw, W.raw};
  return QuatFromNarrow(c);
}

FPQuaternion FPQuaternion::Inverse() const {
  // From 2^46 on, the inverse rounds to zero (and four such squares would overflow the sum).
  constexpr int64_t kHuge = int64_t{1} << 62;
  for (FP c : {X, Y, Z, W}) {
    if (c.raw >= kHuge || c.raw <= -kHuge) return {fp::Zero, fp::Zero, fp::Zero, fp::Zero};
  }
  const u128 norm = static_cast<u128>(i128{X.raw} * X.raw) + static_cast<u128>(i128{Y.raw} * Y.raw) +
                    static_cast<u128>(i128{Z.raw} * Z.raw) + static_cast<u128>(i128{W.raw} * W.raw);
  if (norm == 0) return Identity();
  const auto n = static_cast<i128>(norm);
  auto part = [&](int64_t raw) {
    return FP::FromRaw(SaturateToInt64((static_cast<i128>(raw) << 32) / n));
  };
  return {part(-X.raw), part(-Y.raw), part(-Z.raw), part(W.raw)};
}

// ------------------------------------------------------------------- text --

bool FP::Parse(const std::string& text, FP& out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  u128 whole = 0;
  bool anyDigit = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + static_cast<unsigned>(text[i] - '0');
    anyDigit = true;
    if (whole > (u128{1} << 47)) return false;  // beyond the range of the raw value
  }
  // Up to 33 fraction digits are kept: 10^33 * 2^16 still fits in 128 bits, and
  // a midpoint between two raw values needs only 17 digits, so later digits can
  // no longer decide the rounding (ties round away from zero).
  constexpr int kKeptDigits = 33;
  u128 fraction = 0;
  u128 scale = 1;
  if (i < text.size() && text[i] == '.') {
    ++i;
    int kept = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      anyDigit = true;
      if (kept < kKeptDigits) {
        fraction = fraction * 10 + static_cast<unsigned>(text[i] - '0');
        scale *= 10;
        ++kept;
      }
    }
  }
  if (!anyDigit || i != text.size()) return false;
  const u128 scaled = fraction << kFractionBits;
  u128 fractionRaw = scaled / scale;
  if (2 * (scaled % scale) >= scale) ++fractionRaw;
  const u128 magnitude = (whole << kFractionBits) + fractionRaw;
  const u128 limit = negative ? (u128{1} << 63) : (u128{1} << 63) - 1;
  if (magnitude > limit) return false;
  out = FromRaw(negative ? static_cast<int64_t>(-static_cast<i128>(magnitude))
                         : static_cast<int64_t>(magnitude));
  return true;
}

std::string FP::ToString() const {
  // The shortest decimal (up to the exact 16 digits) that parses back to this raw value.
  const bool negative = raw < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
  const uint64_t whole = magnitude >> kFractionBits;
  const uint64_t fractionRaw = magnitude & (kOneRaw - 1);
  // The exact fraction as 16 decimal digits: fractionRaw / 2^16 == fractionRaw * 5^16 / 10^16.
  const uint64_t exact = fractionRaw * 152587890625ULL;
  uint64_t digits = 0;
  int count = 0;
  if (fractionRaw != 0) {
    uint64_t divisor = 10000000000000000ULL;  // 10^16
    uint64_t power = 1;
    for (count = 1; count <= 16; ++count) {
      divisor /= 10;
      power *= 10;
      digits = (exact + divisor / 2) / divisor;  // rounded to `count` digits
      const u128 scaled = static_cast<u128>(digits) << kFractionBits;
      uint64_t back = static_cast<uint64_t>(scaled / power);
      if (2 * (scaled % power) >= power) ++back;
      if (back == fractionRaw) break;
    }
  }
  std::string text = negative ? "-" : "";
  text += std::to_string(whole);
  if (count > 0) {
    std::string fractionText = std::to_string(digits);
    text += '.';
    text.append(static_cast<size_t>(count) - fractionText.size(), '0');
    text += fractionText;
    while (text.back() == '0') text.pop_back();
  }
  return text;
}

}  // namespace ht
