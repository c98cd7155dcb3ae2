/*
 * Runs the template markup parser directly over this string reader and reports unexpected end of
 * data.
 */
#include "TXMLTagStringReader.h"

#include "XMLTagParser.h"

void TXMLTagStringReader::RaiseEndOfData()
{
    throw TBidError(QStringLiteral(u"Unexpected end of data"));
}

void TXMLTagStringReader::Parse(TTagNode &root)
{
    markup_detail::TXMLTagParser<TXMLTagStringReader> parser(*this);
    parser.Parse(root);
}
