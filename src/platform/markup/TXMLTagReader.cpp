/*
 * Links the abstract reader to the parser template, supplying GB18030 decoding and TBidError
 * raising.
 */
#include "TXMLTagReader.h"

#include "XMLTagParser.h"

namespace markup_detail {

QString FromBytes(const QByteArray &bytes)
{
    return TextCodec::fromGb18030(bytes);
}

void Raise(const QString &message)
{
    throw TBidError(message);
}

} // namespace markup_detail

void TXMLTagReader::Parse(TTagNode &root)
{
    markup_detail::TXMLTagParser<TXMLTagReader> parser(*this);
    parser.Parse(root);
}
