// The writing record's screen under node: only a certificate of the maker's own service, with an
// https verification address of its own, is passed on to be kept with the book.
import { test } from "node:test";
import assert from "node:assert/strict";
import { acceptedCertificate, httpsAddress } from "../../frontend/src/panels/provenance/provenance-panel.js";

const issued = { id: "c1", token: "t", issuedAt: "2024-05-01T00:00:00Z", verifyUrl: "https://verify.sorvel.app/c/c1" };

test("a certificate is kept only when its verification address is the service's own", () => {
  assert.deepEqual(acceptedCertificate(issued), issued);
  for (const verifyUrl of ["http://verify.sorvel.app/c/c1", "https://sorvel.app.example.com/c1", "javascript:alert(1)",
    "https://evil.example/c1", "not an address"])
    assert.equal(acceptedCertificate({ ...issued, verifyUrl }), null, verifyUrl);
  assert.equal(acceptedCertificate({ ...issued, token: 7 }), null);
  assert.equal(acceptedCertificate(null), null);
});

test("nothing is sent to an address that is not https, and a chosen service's own addresses are accepted", () => {
  for (const text of ["http://certify.sorvel.app/v1", "javascript:alert(1)", "https://user:pw@host/x", "", "ftp://x"])
    assert.equal(httpsAddress(text), null, text);
  assert.equal(httpsAddress("https://cert.example.org/v2"), "https://cert.example.org/v2");
  const own = { ...issued, verifyUrl: "https://cert.example.org/c/c1" };
  assert.deepEqual(acceptedCertificate(own, "https://cert.example.org/v2"), own);
  assert.equal(acceptedCertificate(own), null);
});
