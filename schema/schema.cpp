/*
 * Builds the field lists of the forms the program handles, with form titles looked up by index and
 * type-code lookups for hint, name and default value. Each field is a descriptor string whose
 * first character is a type code and whose rest is the field's label; SplitDescriptor separates
 * the two. GetFormFields uses the form index to pick a filler function from kFieldLists. It runs
 * that filler with a FieldListWriter that appends to the caller's vector. Fillers mix literal
 * lists, shared blocks (address, payee, closing) and runs generated from period rules or word
 * replacement. The append order is the field order, so FormNames and kFieldLists must stay aligned
 * index for index.
 */
#include "schema/schema.h"

#include <initializer_list>
#include <span>

namespace ov {

// A title's position in this array is its form index. FindFormIndex returns that index, and
// kFieldLists below is indexed the same way, so inserting or moving a title here needs the
// matching change there.
const std::array<std::string_view, kFormNameCount> FormNames = {
    "Clients", "Sponsors", "ALE Group",                                          // 0-2
    "1094", "1095-B", "1095-B CI", "1095-C", "1095-C CI",                        // 3-7
    "1098", "1098-C", "1098-E", "1098-F", "1098-T",                              // 8-12
    "1099-A", "1099-B", "1099-C", "1099-CAP", "1099-DIV", "1099-G", "1099-INT",  // 13-19
    "1099-K", "1099-LTC", "1099-MISC", "1099-NEC", "1099-OID",                   // 20-24
    "1099-PATR", "1099-Q", "1099-R", "1099-S", "1099-SA",                        // 25-29
    "3921", "3922", "5498", "5498-ESA", "5498-SA",                               // 30-34
    "W-2", "W-2C", "W-2G",                                                       // 35-37
};

std::string_view TypeHint(char code) {
    // A null result from FindTypeCode becomes an empty view, here and in TypeName and TypeDefault.
    // A caller cannot tell an unknown code from a known code with an empty entry by the result
    // alone.
    const TypeCodeInfo* info = FindTypeCode(code);
    return info ? info->hint : std::string_view();
}

std::string_view TypeName(char code) {
    const TypeCodeInfo* info = FindTypeCode(code);
    return info ? info->name : std::string_view();
}

std::string_view TypeDefault(char code) {
    const TypeCodeInfo* info = FindTypeCode(code);
    return info ? info->defaultValue : std::string_view();
}

int FindFormIndex(std::string_view title) {
    // Linear scan with an exact, case-sensitive comparison, returning the first match. For example
    // "1099-INT" gives 19, while "1099-int" or a title with trailing spaces gives -1.
    for (int i = 0; i < kFormNameCount; ++i) {
        if (FormNames[static_cast<std::size_t>(i)] == title) return i;
    }
    return -1;
}

FieldDescriptor SplitDescriptor(std::string_view descriptor) {
    // Input with fewer than two characters gives code '\0' and an empty label, so a bare type code
    // with no label is rejected like an empty string. For example "cWages" splits into 'c' and
    // "Wages", and "c" splits into '\0' and "".
    if (descriptor.size() < 2) return {'\0', {}};
    return {descriptor[0], descriptor.substr(1)};
}

namespace {

using Descriptors = std::initializer_list<std::string_view>;

// One piece of a period rule: the descriptor is code + period + suffix.
struct PeriodPiece {
    // The type code written before the period. For example {"c", " payments"} with period "JAN"
    // produces "cJAN payments".
    std::string_view code;
    // Text written after the period. It starts with a space in every rule here, so the period
    // reads as its own word in the label.
    std::string_view suffix;
};
using PeriodPieces = std::initializer_list<PeriodPiece>;

// Monthly runs are appended in this order, January first. Reordering it would reorder every
// month-based field of 1094, 1095-B, 1095-C, the covered-individual lists and 1099-K.
constexpr std::array<std::string_view, 12> kMonths = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Appends descriptors, shared blocks and rule-built runs to a field list.
class FieldListWriter {
public:
    // Keeps a reference, so the vector must outlive the writer. The writer only appends and never
    // clears, so existing entries stay in front of the new ones.
    explicit FieldListWriter(std::vector<std::string>& list) : list_(list) {}

    void Add(Descriptors descriptors) {
        // Forwards brace lists as a span so they and arrays such as kW2CPreviouslyReported share
        // one loop. The initializer list's backing array lives until the end of the full
        // expression, which covers the call.
        Add(std::span<const std::string_view>(descriptors.begin(), descriptors.size()));
    }

    void Add(std::span<const std::string_view> descriptors) {
        // Each view is copied into a new std::string, so the list owns its text and does not
        // depend on the literals' storage.
        for (std::string_view d : descriptors) list_.emplace_back(d);
    }

    void AddressBlock() {
        // Seven descriptors. PayeeBlock builds on it, and the 1098, 1098-T and W-2G lists use it
        // directly because they need their own fields after the address.
        Add({"$Name line 1",
             "$Name line 2",
             "$Street address line 1",
             "$Street address line 2",
             "$City",
             "$State",
             "$Zip code"});
    }

    void PayeeBlock() {
        // Thirteen descriptors in all: the address block followed by delivery point, foreign
        // address, TIN type, taxpayer id and name control. 1099-LTC keeps this same order with its
        // own labels.
        AddressBlock();
        Add({"uUSPS Delivery Point",
             "IForeign address indicator",
             "$Foreign city, province, postal code",
             "TTIN Type",
             "NTaxpayer id",
             "$Name control"});
    }

    void ClosingBlock() {
        // Three fields that end most lists. Lists that end differently (1095 covered individuals,
        // 1098-C, W-2, W-2C, W-2G) write their own ending instead.
        Add({"IDo not print indicator",
             "$E-Mail address",
             "$Client ID"});
    }

    // For the period `first` and then each month in turn, all pieces in order.
    void FirstPeriodThenMonths(std::string_view first, PeriodPieces pieces) {
        // The first period comes before all the months. With one piece, 13 descriptors result: for
        // example {"I", " coverage"} with "JAN-DEC" gives "IJAN-DEC coverage", then "IJAN
        // coverage" through "IDEC coverage".
        AddPeriod(first, pieces);
        // Takes the same pieces in the same order for each month as for the first period, so each
        // group of fields has the same layout.
        Months(pieces);
    }

    // For each month in turn, all pieces in order.
    void Months(PeriodPieces pieces) {
        // Month-major order: all pieces for JAN, then all for FEB, and so on. With k pieces this
        // appends 12 × k descriptors.
        for (std::string_view month : kMonths) AddPeriod(month, pieces);
    }

    // Each descriptor with its word `from` replaced by `to`.
    void AddReplacing(std::span<const std::string_view> descriptors, std::string_view from,
                      std::string_view to) {
        // Only the first occurrence of `from` is replaced, and the match is case-sensitive. A
        // descriptor that lacks `from` is copied unchanged. For example, "cPrevious wages" with
        // "Previous" → "Corrected" becomes "cCorrected wages".
        for (std::string_view d : descriptors) {
            std::string text(d);
            // The search covers the whole descriptor, type code included. A `from` that matched
            // the code character would therefore change the type as well as the label.
            if (std::size_t at = text.find(from); at != std::string::npos) {
                text.replace(at, from.size(), to);
            }
            list_.push_back(std::move(text));
        }
    }

private:
    void AddPeriod(std::string_view period, PeriodPieces pieces) {
        for (const PeriodPiece& piece : pieces) {
            std::string text;
            // Reserving the exact sum of the three lengths means the string is allocated once
            // before the appends.
            text.reserve(piece.code.size() + period.size() + piece.suffix.size());
            // Concatenates with no separator, so any spacing comes from the suffix. For example
            // "o" + "JAN" + " coverage code" gives "oJAN coverage code".
            text.append(piece.code).append(period).append(piece.suffix);
            list_.push_back(std::move(text));
        }
    }

    // The reference member makes the writer non-assignable and ties it to the vector GetFormFields
    // was given.
    std::vector<std::string>& list_;
};

// --- Health coverage forms ---------------------------------------------------

void AleGroupFields(FieldListWriter& w) {
    // The ALE group list uses no shared block. Client ID comes first here, while most other lists
    // end with it.
    w.Add({"$Client ID",
           "$Name line 1",
           "$Name line 2",
           "nEmployer id",
           "$Name control",
           "wAverage employee count"});
}

void Form1094Fields(FieldListWriter& w) {
    // Seven header fields come before the monthly table, so the first generated descriptor is the
    // list's eighth entry.
    w.Add({"$Client ID",
           "IDesignated gov entity indicator",
           "IAuthoritative transmittal indicator",
           "wTotal forms filed by ALE member",
           "IMember of ALE group indicator",
           "IQualifying Offer Method indicator",
           "I98% Offer Method indicator"});
    // Thirteen periods × five pieces = 65 descriptors, grouped by period. For example "IAll 12
    // Months Column (a) (Yes)" through "IAll 12 Months Column (d)" come first, then the same five
    // for "JAN", bringing the list to 72.
    w.FirstPeriodThenMonths("All 12 Months", {{"I", " Column (a) (Yes)"},
                                              {"I", " Column (a) (No)"},
                                              {"w", " Column (b)"},
                                              {"w", " Column (c)"},
                                              {"I", " Column (d)"}});
}

void Form1095BFields(FieldListWriter& w) {
    // Uses its own address layout rather than AddressBlock: names are split into first, middle and
    // last, and foreign fields are split into city, state, postal code and country.
    w.Add({"$Import ID",
           "$File (Control) number",
           "$First name",
           "$Middle initial",
           "$Last name",
           "$Suffix",
           "$Name control",
           "nSocial security number",
           "bDate of birth",
           "$Street address line 1",
           "$Street address line 2",
           "$City",
           "$State",
           "$Zip code",
           "$Zip code extension",
           "uUSPS Delivery Point",
           "IForeign address indicator",
           "$Foreign city",
           "$Foreign state or province",
           "$Foreign postal code",
           "$Foreign country code",
           "OOrigin of Health Coverage Code",
           "$Sponsor ID"});
    // Thirteen coverage descriptors, "IJAN-DEC coverage" and then one per month, placed between
    // Sponsor ID and the closing block.
    w.FirstPeriodThenMonths("JAN-DEC", {{"I", " coverage"}});
    w.ClosingBlock();
}

// 1095-B CI and 1095-C CI share this list.
void CoveredIndividualFields(FieldListWriter& w) {
    // Index 5 and index 7 in kFieldLists both point to this function, so any change here changes
    // both forms.
    w.Add({"$Import ID",
           "$First name",
           "$Middle initial",
           "$Last name",
           "$Suffix",
           "$Name control",
           "nSocial security number",
           "bDate of birth"});
    // Same 13-descriptor coverage run as 1095-B.
    w.FirstPeriodThenMonths("JAN-DEC", {{"I", " coverage"}});
    // Ends with Client ID alone, without the do-not-print and e-mail fields of ClosingBlock.
    w.Add({"$Client ID"});
}

void Form1095CFields(FieldListWriter& w) {
    // Same own address layout as 1095-B, but without date of birth and with employee ID, age and
    // plan start month.
    w.Add({"$Import ID",
           "$File (Control) number",
           "$Employee ID",
           "$First name",
           "$Middle initial",
           "$Last name",
           "$Suffix",
           "$Name control",
           "nSocial security number",
           "$Street address line 1",
           "$Street address line 2",
           "$City",
           "$State",
           "$Zip code",
           "$Zip code extension",
           "uUSPS Delivery Point",
           "IForeign address indicator",
           "$Foreign city",
           "$Foreign state or province",
           "$Foreign postal code",
           "$Foreign country code",
           "$Age on Jan 1",
           "pPlan Start Month",
           "ISelf-insured coverage indicator"});
    // Thirteen periods × four pieces = 52 descriptors. Each period gives code, employee share,
    // safe harbor code and applicable Zip code in that order, for example "oJAN-DEC coverage
    // code", "cJAN-DEC employee share", "hJAN-DEC safe harbor code", "$JAN-DEC applicable Zip
    // code", then the four for JAN.
    w.FirstPeriodThenMonths("JAN-DEC", {{"o", " coverage code"},
                                        {"c", " employee share"},
                                        {"h", " safe harbor code"},
                                        {"$", " applicable Zip code"}});
    w.ClosingBlock();
}

// --- 1098 forms ----------------------------------------------------------------

void Form1098Fields(FieldListWriter& w) {
    // Uses AddressBlock and writes the payee fields out by hand because apartment number sits
    // between the foreign address and TIN type, a position PayeeBlock cannot produce.
    w.AddressBlock();
    w.Add({"uUSPS Delivery Point",
           "IForeign address indicator",
           "$Foreign city, province, postal code",
           "$Apartment number",
           "TTIN Type",
           "NTaxpayer id",
           "$Name control",
           "$Account number",
           "dOccupancy date (from)",
           "dOccupancy date (to)",
           "#Payer shares",
           "#Payer percentage of maintenance paid",
           "cReal estate taxes",
           "cAmortization",
           "cCapital reserve fund",
           "cBox 1 - Mortgage interest received from payer",
           "cBox 2 - Outstanding mortgage principal as of 1/1/2021",
           "dBox 3 - Mortgage origination date",
           "cBox 4 - Refund of overpaid interest",
           "cBox 5 - Mortgage insurance premiums",
           "cBox 6 - Points paid on purchase of principal residence",
           "IBox 7 - Property securing mortgage indicator",
           "$Box 8 - Address of property securing mortgage line 1",
           "$Box 8 - Address of property securing mortgage line 2",
           "$Box 8 - Address of property securing mortgage line 3",
           "$Box 8 - Address of property securing mortgage line 4",
           "$Box 8 - Address of property securing mortgage line 5",
           "wBox 9 - Number of properties securing the mortgage",
           "$Box 10 - Other line 1",
           "$Box 10 - Other line 2",
           "dBox 11 - Mortgage acquisition date"});
    // After the 31 form-specific fields the list ends like most others.
    w.ClosingBlock();
}

void Form1098CFields(FieldListWriter& w) {
    // Payee fields come first. The ending below is written out because it has no e-mail address
    // field, so ClosingBlock does not fit.
    w.PayeeBlock();
    // The last two descriptors repeat ClosingBlock's first and last entries without the e-mail
    // field between them.
    w.Add({"DDate of contribution",
           "$Odometer mileage",
           "$Year",
           "$Make",
           "$Model",
           "$Vehicle ID number",
           "IBox 4a - Transaction indicator",
           "dBox 4b - Date of sale",
           "cBox 4c - Gross proceeds",
           "IBox 5a - Transfer after improvements indicator",
           "IBox 5b - Transfer below FMV indicator",
           "$Box 5c - Description of improvements",
           "IBox 6a - Goods or services indicator",
           "cBox 6b - Value of goods and services",
           "IBox 6c - Intangible religious benefits indicator",
           "$Box 6c - Description of goods and services",
           "IBox 7 - Deduction $500 or less indicator",
           "IDo not print indicator",
           "$Client ID"});
}

void Form1098EFields(FieldListWriter& w) {
    // The shortest PayeeBlock-based list: thirteen payee fields, three form fields and the three
    // closing fields.
    w.PayeeBlock();
    w.Add({"$Account number",
           "cBox 1 - Student loan interest received",
           "IBox 2 - Loan origination fees indicator"});
    w.ClosingBlock();
}

void Form1098FFields(FieldListWriter& w) {
    // Nineteen descriptors from the shared blocks plus eight form fields.
    w.PayeeBlock();
    w.Add({"cTotal amount required to be paid",
           "cRestitution amount",
           "cCompliance amount",
           "DDate of order",
           "$Jurisdiction",
           "$Case number",
           "$Name or description of matter",
           "$Code"});
    w.ClosingBlock();
}

void Form1098TFields(FieldListWriter& w) {
    // AddressBlock is used here because the student TIN indicator sits between taxpayer id and
    // name control, inside what PayeeBlock would write as one run.
    w.AddressBlock();
    w.Add({"uUSPS Delivery Point",
           "IForeign address indicator",
           "$Foreign city, province, postal code",
           "TTIN Type",
           "NTaxpayer id",
           "IStudent TIN Indicator",
           "$Name control",
           "$Service Provider (Account)",
           "cBox 1 - Payments received",
           "cBox 4 - Prior year adjustments",
           "cBox 5 - Scholarships or grants",
           "cBox 6 - Adjustments to scholarships or grants",
           "IBox 7 - Academic period indicator",
           "IBox 8 - Half-time student indicator",
           "IBox 9 - Graduate student indicator",
           "cBox 10 - Reimbursements/Refunds"});
    w.ClosingBlock();
}

// --- 1099 forms, 1099-A to 1099-INT -----------------------------------------------

void Form1099AFields(FieldListWriter& w) {
    // Like most 1099 lists, this one is payee block, form fields starting with account number,
    // then the closing block.
    w.PayeeBlock();
    w.Add({"$Account number",
           "DDate of lender's acquisition",
           "IBox 5 - Liability indicator",
           "$Description of property line 1",
           "$Description of property line 2",
           "cBalance of principal outstanding",
           "cFMV of property"});
    w.ClosingBlock();
}

void Form1099BFields(FieldListWriter& w) {
    // The state fields at the end follow the pattern most 1099 lists use: state, tax withheld,
    // then the same for state 2.
    w.PayeeBlock();
    w.Add({"$Account number",
           "$CFSP Reporting State",
           "I2nd TIN indicator",
           "$CUSIP number",
           "IFATCA filing requirement indicator",
           "$Form 8949 checkbox",
           "$Description of property",
           "dDate acquired",
           "dDate sold or disposed",
           "CProceeds",
           "cCost or other basis",
           "cAccrued market discount",
           "cWash sale loss disallowed",
           "IShort-term indicator",
           "ILong-term indicator",
           "IOrdinary indicator",
           "IProceeds from Collectibles indicator",
           "IProceeds from QOF indicator",
           "cFederal income tax withheld",
           "INoncovered security indicator",
           "IGross proceeds indicator",
           "INet proceeds indicator",
           "ILoss not allowed indicator",
           "CP/L realized in 2021",
           "CUnrealized P/L - 12/31/2020",
           "CUnrealized P/L - 12/31/2021",
           "CAggregate P/L",
           "IBasis reported to IRS indicator",
           "cBartering",
           "$State 1",
           "cState 1 tax withheld",
           "$State 2",
           "cState 2 tax withheld"});
    w.ClosingBlock();
}

void Form1099CFields(FieldListWriter& w) {
    // Form fields sit between the two shared blocks, as in the other 1099 lists.
    w.PayeeBlock();
    w.Add({"$Account number",
           "DEvent Date",
           "cAmount of debt discharged",
           "cInterest",
           "$Description line 1",
           "$Description line 2",
           "$Description line 3",
           "IPersonally liable indicator",
           "EEvent Code",
           "cFMV of property"});
    w.ClosingBlock();
}

void Form1099CapFields(FieldListWriter& w) {
    w.PayeeBlock();
    w.Add({"$Account number",
           "DDate of sale or exchange",
           "cAggregate amount received",
           "wNumber of shares exchanged",
           "$Classes of stock exchanged"});
    w.ClosingBlock();
}

void Form1099DivFields(FieldListWriter& w) {
    // Payee block, then the dividend fields and two state pairs, then the closing block.
    w.PayeeBlock();
    w.Add({"$Account number",
           "$CFSP Reporting State",
           "I2nd TIN indicator",
           "IFATCA filing requirement indicator",
           "cTotal ordinary dividends",
           "cQualified dividends",
           "cTotal capital gain distributions",
           "cUnrecaptured Section 1250 gain",
           "cSection 1202 gain",
           "cCollectibles (28%) gain",
           "cSection 897 ordinary dividends",
           "cSection 897 capital gain",
           "cNondividend distributions",
           "cFederal income tax withheld",
           "cSection 199A dividends",
           "cInvestment expenses",
           "cForeign tax paid",
           "$Foreign country or US possession",
           "cCash liquidation distributions",
           "cNoncash liquidation distributions",
           "cExempt-interest dividends",
           "cSpecified private activity bond interest dividends",
           "$State 1",
           "cState 1 tax withheld",
           "$State 2",
           "cState 2 tax withheld"});
    w.ClosingBlock();
}

void Form1099GFields(FieldListWriter& w) {
    // Same frame as the other 1099 lists; only the middle run differs.
    w.PayeeBlock();
    w.Add({"$Account number",
           "$CFSP Reporting State",
           "I2nd TIN indicator",
           "cUnemployment compensation",
           "cState or local income tax refunds or credits",
           "$Tax year for which refunds or credits were issued",
           "cFederal income tax withheld",
           "cRTAA payments",
           "cTaxable grants",
           "cAgriculture payments",
           "ITrade or business income indicator",
           "cMarket gain",
           "$State 1",
           "cState 1 tax withheld",
           "$State 2",
           "cState 2 tax withheld"});
    w.ClosingBlock();
}

void Form1099IntFields(FieldListWriter& w) {
    // Two state pairs end the form fields here as well.
    w.PayeeBlock();
    w.Add({"$Account number",
           "$CFSP Reporting State",
           "I2nd TIN indicator",
           "IFATCA filing requirement indicator",
           "cInterest income",
           "cEarly withdrawal penalty",
           "cInterest on US Savings Bonds and Treasury obligations",
           "cFederal income tax withheld",
           "cInvestment expenses",
           "cForeign tax paid",
           "$Foreign country or US possession",
           "cTax-exempt interest",
           "cSpecified private activity bond interest",
           "cMarket discount",
           "cBond premium",
           "cBond premium on Treasury obligations",
           "cBond premium on tax-exempt bond",
           "$Tax-exempt bond CUSIP number",
           "$State 1",
           "cState 1 tax withheld",
           "$State 2",
           "cState 2 tax withheld"});
    w.ClosingBlock();
}

// --- 1099 forms, 1099-K to 1099-SA ------------------------------------------------

void Form1099KFields(FieldListWriter& w) {
    w.PayeeBlock();
    // Eleven form fields come before the monthly run.
    w.Add({"$Account number",
           "$CFSP Reporting State",
           "I2nd TIN indicator",
           "$PSE name",
           "$PSE phone (XXX-XXX-XXXX)",
           "IPayment card transactions indicator",
           "IThird party network transactions indicator",
           "$Merchant category code",
           "wNumber of payment transactions",
           "cGross amount",
           "cCard not present transactions"});
    // Twelve descriptors, "cJAN payments" through "cDEC payments". There is no all-year period, so
    // Months is used instead of FirstPeriodThenMonths.
    w.Months({{"c", " payments"}});
    // Federal withholding and the state pairs follow the monthly amounts rather than preceding
    // them.
    w.Add({"cFederal income tax withheld",
           "$State 1",
           "cState 1 tax withheld",
           "$State 2",
           "cState 2 tax withheld"});
    w.ClosingBlock();
}

void Form1099LtcFields(FieldListWriter& w) {
    // Written out instead of using PayeeBlock because the labels name the policyholder. The first
    // thirteen entries keep PayeeBlock's order, so an index-based reader sees the same positions.
    w.Add({"$Policyholder's name line 1",
           "$Policyholder's name line 2",
           "$Policyholder's street address line 1",
           "$Policyholder's street address line 2",
           "$Policyholder's city",
           "$Policyholder's state",
           "$Policyholder's Zip code",
           "uUSPS Delivery Point",
           "IForeign address indicator",
           "$Policyholder's foreign city, province, postal code, etc.",
           "TPolicyholder's TIN Type",
           "NPolicyholder's taxpayer ID",
           "$Name control",
           "$Account number",
           "cGross long-term care benefits",
           "cAccelerated death benefits",
           "$Type of payment (1=Per diem, 2=Reimbursed)",
           "IQualified contract indicator",
           "nInsured's taxpayer ID",
           "$Insured's name line 1",
           "$Insured's name line 2",
           "$Insured's street address line 1",
           "$Insured's street address line 2",
           "$Insured's city",
           "$Insured's state",
           "$Insured's Zip code",
           "$Insured's foreign city, province, postal code, etc.",
           "$Illness indicator (1=Chronic, 2=Terminal)",
           "dDate certified"});
    w.ClosingBlock();
}

void Form1099MiscFields(FieldListWriter& w) {
    // The state groups here have three fields each, with income between state and tax withheld.
    w.PayeeBlock();
    w.Add({"$Account number",
           "$CFSP Reporting State",
           "I2nd TIN indicator",
           "IFATCA filing requirement indicator",
           "cRents",
           "cRoyalties",
           "cOther income",
           "cFederal income tax withheld",
           "cFishing boat proceeds",
           "cMedical and health care",
           "IDirect sales indicator",
           "cSubstitute payments",
           "cCrop insurance proceeds",
           "cGross proceeds paid to an attorney",
           "cFish purchased for resale",
           "cSection 409A deferrals",
           "cExcessive golden parachute payments",
           "cNonqualified deferred compensation",
           "$State 1",
           "cState 1 income",
           "cState 1 tax withheld",
           "$State 2",
           "cState 2 income",
           "cState 2 tax withheld"});
    w.ClosingBlock();
}

void Form1099NecFields(FieldListWriter& w) {
    // Uses the same three-field state groups as 1099-MISC.
    w.PayeeBlock();
    w.Add({"$Account number",
           "$CFSP Reporting State",
           "I2nd TIN indicator",
           "cNonemployee compensation",
           "IDirect sales indicator",
           "cFederal income tax withheld",
           "$State 1",
           "cState 1 income",
           "cState 1 tax withheld",
           "$State 2",
           "cState 2 income",
           "cState 2 tax withheld"});
    w.ClosingBlock();
}

void Form1099OidFields(FieldListWriter& w) {
    w.PayeeBlock();
    // The two description lines come before the second TIN indicator, unlike the other 1099 lists,
    // where it directly follows the reporting state.
    w.Add({"$Account number",
           "$CFSP Reporting State",
           "$Description line 1",
           "$Description line 2",
           "I2nd TIN indicator",
           "IFATCA filing requirement indicator",
           "cOID for 2021",
           "cOther periodic interest",
           "cEarly withdrawal penalty",
           "cFederal income tax withheld",
           "cMarket discount",
           "cAcquisition premium",
           "COID on US Treasury obligations",
           "cInvestment expenses",
           "cBond premium",
           "cTax-exempt OID",
           "$State 1",
           "cState 1 tax withheld",
           "$State 2",
           "cState 2 tax withheld"});
    w.ClosingBlock();
}

void Form1099PatrFields(FieldListWriter& w) {
    // Ends its form fields with an indicator rather than state pairs.
    w.PayeeBlock();
    w.Add({"$Account number",
           "$CFSP Reporting State",
           "I2nd TIN indicator",
           "cPatronage dividends",
           "cNonpatronage distributions",
           "cPer-unit retain allocations",
           "cFederal income tax withheld",
           "cRedeemed nonqualified notices",
           "cSection 199A(g) deduction",
           "cQualified payments",
           "cQualified items",
           "cSSTB items",
           "cInvestment credit",
           "cWork opportunity credit",
           "cBox 12 amount",
           "$Box 12 type",
           "ISpecified Coop indicator"});
    w.ClosingBlock();
}

void Form1099QFields(FieldListWriter& w) {
    w.PayeeBlock();
    // Three box 5 indicators follow one another as separate fields, one per account type.
    w.Add({"$Account number",
           "cBox 1 - Gross distribution",
           "CBox 2 - Earnings",
           "cBox 3 - Basis",
           "IBox 4 - Trustee-to-trustee transfer indicator",
           "IBox 5 - Private indicator",
           "IBox 5 - State indicator",
           "IBox 5 - Coverdell ESA indicator",
           "IBox 6 - Recipient is NOT the designated beneficiary indicator",
           "cFMV of the Coverdell ESA as of 12/31/2021",
           "$Distribution code"});
    w.ClosingBlock();
}

void Form1099RFields(FieldListWriter& w) {
    w.PayeeBlock();
    // Each state group has six fields here: state, tax, distribution, then the same for the
    // locality and its name.
    w.Add({"$Account number",
           "dDate of payment",
           "$CFSP Reporting State",
           "IIRA/SEP/SIMPLE indicator",
           "$Distribution code",
           "ITaxable amount not determined indicator",
           "ITotal distribution indicator",
           "cGross distribution",
           "cTaxable amount",
           "cCapital gain",
           "cFederal income tax withheld",
           "cEmployee contributions",
           "cNet unrealized appreciation",
           "cOther amount",
           "#Other %",
           "#Your percentage of total distribution",
           "cTotal employee contributions",
           "cAmount allocable to IRR within 5 years",
           "yFirst year of designated Roth contribution",
           "IFATCA filing requirement indicator",
           "$State 1",
           "cState 1 tax withheld",
           "cState 1 distribution",
           "cLocality 1 tax withheld",
           "cLocality 1 distribution",
           "$Name of locality 1",
           "$State 2",
           "cState 2 tax withheld",
           "cState 2 distribution",
           "cLocality 2 tax withheld",
           "cLocality 2 distribution",
           "$Name of locality 2"});
    w.ClosingBlock();
}

void Form1099SFields(FieldListWriter& w) {
    w.PayeeBlock();
    // Four property description lines, more than any other 1099 list here.
    w.Add({"$Account number",
           "DClosing date",
           "IProperty or services indicator",
           "$Description of property line 1",
           "$Description of property line 2",
           "$Description of property line 3",
           "$Description of property line 4",
           "cGross proceeds",
           "IForeign transferor indicator",
           "cBuyer's part of real estate tax"});
    w.ClosingBlock();
}

void Form1099SaFields(FieldListWriter& w) {
    w.PayeeBlock();
    // Three box 5 indicators, one per account type, as separate fields.
    w.Add({"$Account number",
           "cGross distribution",
           "cEarnings on excess contributions",
           "$Distribution code",
           "cFMV on date of death",
           "IBox 5 - HSA indicator",
           "IBox 5 - Archer MSA indicator",
           "IBox 5 - MA MSA indicator"});
    w.ClosingBlock();
}

// --- 3921, 3922 and 5498 forms -------------------------------------------------

void Form3921Fields(FieldListWriter& w) {
    w.PayeeBlock();
    // Same frame as the 1099 lists: payee block, form fields, closing block.
    w.Add({"$Account number",
           "dDate option granted",
           "dDate option exercised",
           "cPrice per share",
           "cFMV per share",
           "#Number of shares",
           "$Other information line 1",
           "$Other information line 2",
           "$Other information line 3",
           "$Other information line 4"});
    w.ClosingBlock();
}

void Form3922Fields(FieldListWriter& w) {
    w.PayeeBlock();
    // Same frame as 3921 with different form fields.
    w.Add({"$Account number",
           "dDate option granted",
           "dDate option exercised",
           "cFMV per share on grant date",
           "cFMV per share on exercise date",
           "cExercise price paid per share",
           "#Number of shares transferred",
           "dDate legal title transferred",
           "cExercise price per share determined"});
    w.ClosingBlock();
}

void Form5498Fields(FieldListWriter& w) {
    w.PayeeBlock();
    // Box numbering follows the form; several boxes are split into a/b/c parts as separate fields.
    w.Add({"$Account number",
           "$CFSP Reporting State",
           "cBox 1 - IRA contributions",
           "cBox 2 - Rollover contributions",
           "cBox 3 - Roth IRA conversion amount",
           "cBox 4 - Recharacterized contributions",
           "cBox 5 - FMV of account",
           "cBox 6 - Life insurance cost",
           "IBox 7 - IRA Indicator",
           "IBox 7 - SEP Indicator",
           "IBox 7 - SIMPLE Indicator",
           "IBox 7 - Roth IRA Indicator",
           "cBox 8 - SEP contributions",
           "cBox 9 - SIMPLE contributions",
           "cBox 10 - Roth IRA contributions",
           "IBox 11 - RMD Indicator for 2022",
           "dBox 12a - RMD date",
           "cBox 12b - RMD amount",
           "cBox 13a - Postponed contribution",
           "yBox 13b - Year",
           "$Box 13c - Code",
           "cBox 14a - Repayments",
           "$Box 14b - Code",
           "cBox 15a - FMV of certain specified assets",
           "$Box 15b - Code"});
    w.ClosingBlock();
}

void Form5498EsaFields(FieldListWriter& w) {
    w.PayeeBlock();
    // Three form fields between the shared blocks.
    w.Add({"$Account number",
           "cBox 1 - Coverdell ESA contributions",
           "cBox 2 - Rollover contributions"});
    w.ClosingBlock();
}

void Form5498SaFields(FieldListWriter& w) {
    w.PayeeBlock();
    // The three box 6 indicators are separate fields, as in 1099-SA.
    w.Add({"$Account number",
           "cBox 1 - Employee Archer MSA contributions",
           "cBox 2 - Total contributions made in 2021",
           "cBox 3 - Total HSA or Archer MSA contributions made in 2022 for 2021",
           "cBox 4 - Rollover contributions",
           "cBox 5 - FMV of HSA, Archer MSA, or MA MSA",
           "IBox 6 - HSA indicator",
           "IBox 6 - Archer MSA indicator",
           "IBox 6 - MA MSA indicator"});
    w.ClosingBlock();
}

// --- W-2 forms ---------------------------------------------------------------------

void FormW2Fields(FieldListWriter& w) { // NOLINT(readability-function-size): the form's field list, a data table
    // Uses no shared block. The ending puts employee ID between do-not-print and e-mail, so
    // ClosingBlock does not fit.
    w.Add({"$File (Control) number",
           "$First name",
           "$Middle initial",
           "$Last name",
           "$Suffix",
           "$Employee's full name (optional)",
           "$Street address line 1",
           "$Street address line 2",
           "$City",
           "$State",
           "$Zip code",
           "$Zip code extension",
           "uUSPS Delivery Point",
           "IForeign address indicator",
           "$Foreign state or province",
           "$Foreign postal code",
           "$Foreign country code",
           "IApplied for SSN indicator",
           "nSocial security number",
           "cWages",
           "cFederal withheld",
           "cSocial security wages",
           "cSocial security tax",
           "cMedicare wages and tips",
           "cMedicare tax",
           "cSocial security tips",
           "cAllocated tips",
           "cDependent care benefits",
           "cNonqualified plans",
           "$Box 12a code",
           "cBox 12a amount",
           "$Box 12b code",
           "cBox 12b amount",
           "$Box 12c code",
           "cBox 12c amount",
           "$Box 12d code",
           "cBox 12d amount",
           "IStatutory employee indicator",
           "IRetirement plan indicator",
           "IThird-party sick pay indicator",
           "$Box 14 line 1",
           "$Box 14 line 2",
           "$Box 14 line 3",
           "$State 1",
           "cState 1 wages",
           "cState 1 tax withheld",
           "cLocality 1 wages",
           "cLocality 1 tax withheld",
           "$Name of locality 1",
           "$Locality 1 type",
           "$State 2",
           "cState 2 wages",
           "cState 2 tax withheld",
           "cLocality 2 wages",
           "cLocality 2 tax withheld",
           "$Name of locality 2",
           "$Locality 2 type",
           "$Payment entity",
           "INot subject to FICA indicator",
           "IDo not print indicator",
           "$Employee ID",
           "$E-Mail address",
           "$Client ID"});
}

// W-2C positions 21 to 59: the previously reported amounts and codes. The
// corrected ones follow in the same order, "Previous" read as "Corrected".
constexpr std::string_view kW2CPreviouslyReported[] = {
    "IPrevious statutory employee indicator",
    "IPrevious retirement plan indicator",
    "IPrevious 3rd-party sick pay indicator",
    "cPrevious wages",
    "cPrevious federal income tax",
    "cPrevious social security wages",
    "cPrevious social security tax",
    "cPrevious medicare wages and tips",
    "cPrevious medicare tax",
    "cPrevious social security tips",
    "cPrevious allocated tips",
    "cPrevious advanced EIC payments",
    "cPrevious dependent care benefits",
    "cPrevious nonqualified plans",
    "$Previous Box 12a code",
    "cPrevious Box 12a amount",
    "$Previous Box 12b code",
    "cPrevious Box 12b amount",
    "$Previous Box 12c code",
    "cPrevious Box 12c amount",
    "$Previous Box 12d code",
    "cPrevious Box 12d amount",
    "$Previous Box 14 line 1",
    "$Previous Box 14 line 2",
    "$Previous Box 14 line 3",
    "$Previous State 1",
    "$Previous State 1 ID",
    "cPrevious State 1 wages",
    "cPrevious State 1 income tax",
    "$Previous Local 1",
    "cPrevious Local 1 wages",
    "cPrevious Local 1 income tax",
    "$Previous State 2",
    "$Previous State 2 ID",
    "cPrevious State 2 wages",
    "cPrevious State 2 income tax",
    "$Previous Local 2",
    "cPrevious Local 2 wages",
    "cPrevious Local 2 income tax",
};

void FormW2CFields(FieldListWriter& w) {
    // Twenty header descriptors, positions 1 to 20. Entries marked "(previously reported)" are
    // written out here and are not touched by the replacement below.
    w.Add({"YYear corrected",
           "$First name",
           "$First name (previously reported)",
           "$Middle initial",
           "$Middle initial (previously reported)",
           "$Last name",
           "$Last name (previously reported)",
           "$Suffix",
           "$Street address line 1",
           "$Street address line 2",
           "$City",
           "$State",
           "$Zip code",
           "$Zip code extension",
           "IForeign address indicator",
           "$Foreign state or province",
           "$Foreign postal code",
           "$Foreign country code",
           "nCorrect SSN",
           "NIncorrect SSN"});
    // The 39 previously reported descriptors go in as they are, at positions 21 to 59.
    w.Add(kW2CPreviouslyReported);
    // The same 39 again with "Previous" replaced by "Corrected", at positions 60 to 98. Every
    // entry contains "Previous", so each one changes, for example "$Previous Local 2" →
    // "$Corrected Local 2".
    w.AddReplacing(kW2CPreviouslyReported, "Previous", "Corrected");
}

void FormW2GFields(FieldListWriter& w) {
    // AddressBlock with no delivery point field after it, which is why PayeeBlock is not used.
    w.AddressBlock();
    // Ends with do-not-print and Client ID but no e-mail address, so ClosingBlock is not used.
    w.Add({"IForeign address indicator",
           "$Foreign city, province, postal code",
           "TTIN Type",
           "NTaxpayer id",
           "$Name control",
           "$Transaction Number",
           "cGross winnings",
           "cFederal income tax withheld",
           "gType of wager code (1-9)",
           "cAmount of wager",
           "DDate won",
           "$Race",
           "cWinnings from identical wagers",
           "$Cashier",
           "$Window",
           "$First ID",
           "$Second ID",
           "$Reporting state",
           "cState winnings",
           "cState income tax withheld",
           "cLocal winnings",
           "cLocal income tax withheld",
           "$Name of locality",
           "IDo not print indicator",
           "$Client ID"});
}

using FieldListFiller = void (*)(FieldListWriter&);

// By form index; Clients and Sponsors are titles only and have no list.
constexpr std::array<FieldListFiller, kFormNameCount> kFieldLists = {
    nullptr,                  // 0 Clients
    nullptr,                  // 1 Sponsors
    AleGroupFields,           // 2 ALE Group
    Form1094Fields,           // 3 1094
    Form1095BFields,          // 4 1095-B
    CoveredIndividualFields,  // 5 1095-B CI
    Form1095CFields,          // 6 1095-C
    CoveredIndividualFields,  // 7 1095-C CI
    Form1098Fields,           // 8 1098
    Form1098CFields,          // 9 1098-C
    Form1098EFields,          // 10 1098-E
    Form1098FFields,          // 11 1098-F
    Form1098TFields,          // 12 1098-T
    Form1099AFields,          // 13 1099-A
    Form1099BFields,          // 14 1099-B
    Form1099CFields,          // 15 1099-C
    Form1099CapFields,        // 16 1099-CAP
    Form1099DivFields,        // 17 1099-DIV
    Form1099GFields,          // 18 1099-G
    Form1099IntFields,        // 19 1099-INT
    Form1099KFields,          // 20 1099-K
    Form1099LtcFields,        // 21 1099-LTC
    Form1099MiscFields,       // 22 1099-MISC
    Form1099NecFields,        // 23 1099-NEC
    Form1099OidFields,        // 24 1099-OID
    Form1099PatrFields,       // 25 1099-PATR
    Form1099QFields,          // 26 1099-Q
    Form1099RFields,          // 27 1099-R
    Form1099SFields,          // 28 1099-S
    Form1099SaFields,         // 29 1099-SA
    Form3921Fields,           // 30 3921
    Form3922Fields,           // 31 3922
    Form5498Fields,           // 32 5498
    Form5498EsaFields,        // 33 5498-ESA
    Form5498SaFields,         // 34 5498-SA
    FormW2Fields,             // 35 W-2
    FormW2CFields,            // 36 W-2C
    FormW2GFields,            // 37 W-2G
};

} // namespace

void GetFormFields(unsigned char formIndex, std::vector<std::string>& list) {
    // The range test comes first so the array is never indexed out of bounds. Clients and
    // Sponsors, and any index past the table, leave the list untouched without signalling
    // anything.
    if (formIndex >= kFieldLists.size() || kFieldLists[formIndex] == nullptr) return;
    // The writer appends and never clears, so a caller reusing a vector gets the new fields after
    // whatever it already held.
    FieldListWriter writer(list);
    // Calls the filler for this index. The CI forms share one filler, so indices 5 and 7 produce
    // the same list.
    kFieldLists[formIndex](writer);
}

} // namespace ov
