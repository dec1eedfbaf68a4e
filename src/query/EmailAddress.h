#pragma once
// Whether a text holds an e-mail address whose top-level domain is known; such
// a query keeps its dots and "@" signs so the address is searched as one word.

#include <string_view>

// Every item is a dot, letters and ";", so a substring search for ".XX;" is an
// exact membership test. (".US" is listed twice.)
inline constexpr std::string_view kKnownTopLevelDomains =
    ".AC;.AD;.AE;.AG;.AI;.AL;.AM;.AN;.AP;.AQ;.AR;.AS;.AT;.AU;.AZ;.BA;.BB;.BE;.BF;.BG;.BH;.BI;"
    ".BIZ;.BM;.BN;.BO;.BR;.BT;.BY;.BZ;.CA;.CC;.CD;.CF;.CG;.CK;.CL;.CM;.CN;.CO;.COM;.CR;.CU;.CX;"
    ".CY;.CZ;.DE;.DJ;.DK;.DO;.DZ;.EC;.EDU;.EE;.EG;.ES;.FI;.FJ;.FK;.FM;.FO;.FR;.GB;.GE;.GF;.GG;"
    ".GH;.GI;.GL;.GM;.GN;.GOV;.GR;.GS;.GT;.GU;.HK;.HM;.HN;.HR;.HU;.CH;.ID;.IE;.IL;.IM;.IN;.INFO;"
    ".INT;.IO;.IR;.IS;.IT;.JE;.JO;.JP;.KE;.KG;.KH;.KR;.KW;.KY;.KZ;.LB;.LC;.LI;.LK;.LR;.LT;.LU;"
    ".LV;.LY;.MC;.MD;.MG;.MH;.MIL;.MK;.MM;.MN;.MO;.MP;.MQ;.MR;.MS;.MT;.MU;.MW;.MX;.MY;.NA;.NC;"
    ".NET;.NF;.NI;.NL;.NO;.NP;.NU;.NZ;.OM;.ORG;.PA;.PE;.PG;.PH;.PK;.QA;.RE;.RO;.RU;.RW;.SA;.SB;"
    ".SE;.SG;.SH;.SI;.SK;.SM;.SN;.SO;.ST;.SU;.SV;.SZ;.TC;.TD;.TF;.TH;.TJ;.TM;.TN;.TO;.TP;.TR;"
    ".TT;.TV;.TW;.TZ;.UA;.UG;.UK;.UM;.US;.US;.UY;.VE;.VG;.VI;.VU;.WF;.WS;.YT;.YU;.ZA;.ZM;";

// Only "@" signs in the first 4 999 999 bytes are looked at. An address is the
// run of address bytes (letters, digits, "-", ".", "_") around an "@" with at
// least one before and three after it, at most 100 bytes long, holding a dot
// after its first byte; its top-level domain runs from its last dot to its end.
bool ContainsEmailAddress(std::string_view text);
