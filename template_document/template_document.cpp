/*
 * Builds the Data Extract Template as a list of text lines: a FORM line, a KEY line, the ticked
 * field labels between the begin and end data markers, then fixed instructions that name the form
 * and the program. The key records the whole field selection, ticked or not, while the data block
 * lists only the chosen labels, so both are built from the same rows in the same order.
 */
#include "template_document/template_document.h"

#include "checks/text_primitives.h"
#include "extract/reading/extract_format.h"

namespace ov {

std::string MakeTemplateKey(const std::vector<TemplateRow>& rows)
{
    // Following the header's rule, rows that are ticked, unticked, ticked give the count 003 and
    // then 101, making the key 003101.
    std::string key = ZeroPad(static_cast<std::int32_t>(kKeyCountDigits), std::to_string(rows.size()));
    key.reserve(key.size() + rows.size());
    // Every row adds one flag, ticked or not, so the number of flags after the padded count equals
    // the row count.
    for (const TemplateRow& row : rows)
        key += row.ticked ? kSuppliedFlag : kNotSuppliedFlag;
    return key;
}

std::vector<std::string> MakeTemplateDocument(std::string_view formText,
                                              const std::vector<TemplateRow>& rows,
                                              std::string_view programFileName)
{
    const std::string form(formText);
    std::vector<std::string> doc;
    // 37 is the exact number of fixed lines: the four segment lines plus the 33 instruction lines
    // below. The ticked labels make up the rest.
    doc.reserve(37 + rows.size());
    doc.push_back(std::string(kFormPrefix) + form);
    doc.push_back(std::string(kKeyPrefix) + MakeTemplateKey(rows));
    doc.emplace_back(kBeginDataLine);
    // Unticked rows leave no line, so the data block has one line for each supplied flag in the
    // key.
    for (const TemplateRow& row : rows)
        if (row.ticked)
            doc.push_back(row.label);
    doc.emplace_back(kEndDataLine);
    // The form text and the program file name are spliced into the instructions; for example, a
    // form ABC gives the suggested file name ABC_EXTRACT.txt.
    doc.insert(doc.end(), {
        "",
        "INSTRUCTIONS FOR CREATING YOUR DATA EXTRACT",
        "===========================================",
        "1. Create a \"new\" text file.",
        "   Name this file as you like (" + form + "_EXTRACT.txt is suggested).",
        "",
        "2. Include the FORM, KEY and {BEGIN DATA} segments.",
        "   These segments must be the first 3 lines of your text file.",
        "   These segments must be included exactly as shown above.",
        "",
        "3. Write recipient records to your file.",
        "   The first recipient must begin immediately after the {BEGIN DATA} segment.",
        "   Field values must be written under one another as shown above.",
        "   Supply only the value of the field; not the field name.",
        "   Do not omit any field values; field values may be left blank.",
        "   Recipient records must follow one another in this manner.",
        "   Do not skip a line between recipient records.",
        "",
        "4. Follow the last recipient record with the {END DATA} segment as shown above.",
        "   Do not skip a line before the {END DATA} segment",
        "",
        "5  Close the text file.",
        "   This is your data extract.",
        "",
        "6. In order to merge your data extract with Orvane, make the following",
        "   call from your application",
        "",
        "   " + std::string(programFileName) + " \"File specification\"",
        "",
        "   where",
        "",
        "   File specification = the fully qualified file name of your data extract.",
        "   This is easily implemented using Windows ShellExecute() function.",
    });
    return doc;
}

} // namespace ov
